/*
 * Resets every page's own state and then fills the shell's page table with each page's handlers.
 * Each entry gives init, tick, click and draw, the page's ready flag and, for some pages, a key
 * handler; nullptr stands for a page without a tick. The resets run first, so the ready flags they
 * clear make each page run its init on its first draw. The shell also gets the setup loader, a
 * first-tick action that may load the older USB driver, and the drop handler, and the link gets a
 * test for the setup's driver option.
 */
#include "pages/page_list.h"

#include "app/pages.h"
#include "app/shell.h"
#include "controller_link/ftdi_usb.h"
#include "controller_link/link.h"
#include "pages/edit_page.h"
#include "pages/drop.h"
#include "pages/edit_program.h"
#include "pages/fetcher.h"
#include "pages/information.h"
#include "pages/keyboard.h"
#include "pages/light_effect_manager.h"
#include "pages/main_page.h"
#include "pages/new_project.h"
#include "pages/picture_manager.h"
#include "pages/project_manager.h"
#include "pages/select_button.h"
#include "pages/select_file.h"
#include "pages/select_text.h"
#include "pages/setup.h"
#include "pages/sound_manager.h"

namespace {
// The first tick applies the setup's driver option, as the Setup page does
// when the option is switched on.
void first_tick() {
  // The driver is loaded only when the setup record's option is 1; message_shown is cleared before
  // the load.
  if (setup_record.older_usb_drivers == 1) {
    ftdi_usb.message_shown = 0;
    ftdi_usb.LoadDriver();
  }
}
}  // namespace

// Can be called again, for example between tests, since every reset runs before any page is
// registered.
void pages_register_all() {
  // Every registration starts the pages' own state afresh, as a new process
  // would have it.
  keyboard_reset();
  information_reset();
  select_text_reset();
  select_button_reset();
  setup_reset();
  select_file_reset();
  sound_manager_reset();
  picture_manager_reset();
  light_page_reset();
  // The USB link's state is reset along with the pages' state, because first_tick and the Setup
  // page act on it.
  ftdi_usb.Reset();
  project_module_reset();
  project_manager_reset();
  new_project_reset();
  edit_page_reset();
  edit_program_reset();
  main_page_reset();
  fetcher_reset();

  page_register(page_main, {main_page_init, main_page_tick, main_page_click, main_page_draw,
                           &main_page_ready});
  page_register(page_keyboard, {keyboard_init, keyboard_tick, keyboard_click, keyboard_draw,
                                &keyboard_ready});
  page_register(page_information, {information_init, information_tick, information_click,
                                   information_draw, &information_ready, information_key});
  // Select Text, Select Button, Select File and Project Manager register no tick, so they act only
  // on clicks, keys and draws.
  page_register(page_select_text, {select_text_init, nullptr, select_text_click,
                                   select_text_draw, &select_text_ready, select_text_key});
  page_register(page_select_button, {select_button_init, nullptr, select_button_click,
                                     select_button_draw, &select_button_ready, select_button_key});
  page_register(page_numeric, {numeric_init, numeric_tick, numeric_click, numeric_draw,
                               &numeric_ready});
  page_register(page_setup, {setup_init, setup_tick, setup_click, setup_draw, &setup_ready});
  page_register(page_select_file, {select_file_init, nullptr, select_file_click, select_file_draw,
                                   &select_file_ready, select_file_key});
  page_register(page_sounds, {sound_page_init, sound_page_tick, sound_page_click, sound_page_draw,
                              &sound_page_ready});
  page_register(page_pictures, {picture_page_init, picture_page_tick, picture_page_click,
                                picture_page_draw, &picture_page_ready, picture_page_key});
  page_register(page_light_effects, {light_page_init, light_page_tick, light_page_click,
                                    light_page_draw, &light_page_ready});
  // Project Manager has no tick: its draw takes the answer to a delete question.
  page_register(page_project_manager, {project_manager_page_init, nullptr, project_manager_page_click,
                                       project_manager_page_draw, &project_manager_ready});
  page_register(page_new_project, {new_project_page_init, new_project_page_tick,
                                   new_project_page_click, new_project_page_draw, &new_project_ready});
  page_register(page_edit_page, {edit_page_init, edit_page_tick, edit_page_click, edit_page_draw,
                                 &edit_page_ready});
  page_register(page_edit_program, {edit_program_page_init, edit_program_page_tick,
                                    edit_program_page_click, edit_program_page_draw,
                                    &edit_program_ready});
  shell.setup_load = setup_load;
  shell.first_tick = first_tick;
  shell.drop = drop_take;
  // The lambda reads setup_record at every call, so a later change of the option takes effect
  // without registering again.
  link_bridge_option = [] { return setup_record.older_usb_drivers == 1; };
}
