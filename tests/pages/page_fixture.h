// A booted assistant with the utility pages in their start-up state, and the
// small helpers the page tests share: calling a page as another page would,
// and clicking the middle of a loaded widget.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/pages.h"
#include "controller_link/ftdi_usb.h"
#include "display/widget.h"
#include "pages/information.h"
#include "pages/keyboard.h"
#include "pages/select_button.h"
#include "pages/select_text.h"
#include "pages/setup.h"
#include "support/harness.h"

class page_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The harness registers the pages anew, which starts their state afresh.
    h = std::make_unique<harness>();
    h->tick(2);
  }
  void TearDown() override { h.reset(); }

  // The switch a calling page makes: the next tick draws the page in full.
  void enter(uint32_t page) {
    h->tick();  // a switch made by the last tick takes effect first
    current_page = page;
    h->tick();
    ASSERT_EQ(h->page(), page);
  }

  void click_on(const button_rec& b) { h->click(b.x + b.width / 2, b.y + b.height / 2); }
  void click_on(const field_rec& f) { h->click(f.x + f.width / 2, f.y + f.height / 2); }

  // Typed text reaches the page through the key queue on the next tick; the
  // queue holds 16 characters, so long texts go in pieces.
  void type(const std::string& text) {
    for (size_t i = 0; i < text.size(); i += 16) {
      h->type(text.substr(i, 16));
      h->tick();
    }
  }

  bool drawn(const std::string& text) const { return h->find_text(text) != nullptr; }

  // Answers the Yes / No question on the Information page (its buttons 2 and
  // 4), back on the asking page after its redraw and first tick.
  void answer_question(bool yes) {
    h->tick();
    ASSERT_EQ(h->page(), page_information);
    ASSERT_TRUE(info_buttons & info_show_yes);
    ASSERT_TRUE(info_buttons & info_show_no);
    click_on(button_pool[yes ? 2 : 4]);
    h->tick(2);
  }

  std::unique_ptr<harness> h;
};
