// Quorvan Assistant: process entry. Options, the window, start-up, the
// message loop and the end.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/shell.h"
#include "base/settings.h"
#include "display/gfx.h"
#include "display/message_window.h"
#include "pages/page_list.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/names.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {
constexpr const char* window_title = "Quorvan Assistant";
constexpr const char* version_text = "Quorvan Assistant 4.01";

void usage(std::FILE* out) {
  std::fprintf(out,
               "Usage: quorvan-assistant [options]\n"
               "  --help               show this help and exit\n"
               "  --version            show the version and exit\n"
               "  --root DIR           keep drive C: below DIR (same as QUORVAN_ROOT=DIR)\n"
               "  --headless           run without a window (message boxes go to standard error)\n"
               "  --ticks N            run N ticks of 10 ms, then end as if the window was closed\n"
               "  --screenshot FILE    write the frame as a PNG file at the end\n"
               "  --server ADDR[:PORT] the content server (QUORVAN_SERVER; default 127.0.0.1:4608)\n"
               "  --server-local-port N  the port the server link binds, 0 = any free port, so a\n"
               "                       content server can run on this PC too\n"
               "                       (QUORVAN_SERVER_LOCAL_PORT; default 4608)\n"
               "  --sim-ports IN:OUT   the controller simulator link: receive on IN, send to OUT\n"
               "                       (QUORVAN_SIM_PORTS; default 6768:6769)\n"
               "  --sim-host ADDR      where the simulator's datagrams go (QUORVAN_SIM_HOST;\n"
               "                       default: this PC's address as its host name resolves)\n"
               "  --d2xx PATH          the serial bridge's library (QUORVAN_D2XX; default " PLAT_NAME_D2XX ")\n"
               "  --scale N            show the window N times enlarged, 1 to 4 (QUORVAN_SCALE;\n"
               "                       default: the largest that fits the screen)\n"
               "One assistant runs on a store at a time: a second one says so and ends.\n"
               "Exit code 0 when the run ended in order, 1 when its store could not be read\n"
               "or saved, no window could be opened or the single-instance lock could not\n"
               "be made, 2 for an option or a variable that cannot be used.\n");
}

// A whole number of at least 0: not empty, nothing behind the digits, in range.
bool parse_count(const char* text, long& value) {
  if (!text || *text == 0) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return errno == 0 && end && end != text && *end == 0 && value >= 0;
}
}  // namespace

int main(int argc, char** argv) {
  // A window program on Windows: its texts reach a parent that asked for
  // them (a pipe, a file) or the console it was started from.
  plat_console_attach();
  // From here on the session's end ends the program in order, saving.
  plat_session_end_watch();
  bool headless = false;
  long ticks = -1;
  // The command line first: a setting it gives is not read from the
  // environment at all, so a bad variable cannot stop a run that names a
  // good value. The environment fills in the others afterwards.
  settings_reset();
  uint32_t given = 0;
  auto setting = [&](bool ok, const char* name, uint32_t which) {
    if (ok) {
      given |= which;
      return;
    }
    std::fprintf(stderr, "quorvan-assistant: %s has a value that cannot be used (%s)\n", name,
                 settings_expected(which));
    usage(stderr);
    std::exit(app_exit_usage);
  };
  std::string screenshot;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "quorvan-assistant: %s needs a value\n", name);
        usage(stderr);
        std::exit(app_exit_usage);
      }
      return argv[++i];
    };
    if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
      usage(stdout);
      return app_exit_ok;
    } else if (!std::strcmp(a, "--version")) {
      std::printf("%s\n", version_text);
      return app_exit_ok;
    } else if (!std::strcmp(a, "--root")) {
      plat_set_env("QUORVAN_ROOT", value("--root"));
    } else if (!std::strcmp(a, "--headless")) {
      headless = true;
    } else if (!std::strcmp(a, "--ticks")) {
      if (!parse_count(value("--ticks"), ticks)) {
        std::fprintf(stderr, "quorvan-assistant: --ticks needs a whole number\n");
        usage(stderr);
        return app_exit_usage;
      }
    } else if (!std::strcmp(a, "--screenshot")) {
      screenshot = value("--screenshot");
    } else if (!std::strcmp(a, "--server")) {
      setting(settings_set_server(value(a)), a, setting_server);
    } else if (!std::strcmp(a, "--server-local-port")) {
      setting(settings_set_server_local_port(value(a)), a, setting_server_local_port);
    } else if (!std::strcmp(a, "--sim-ports")) {
      setting(settings_set_sim_ports(value(a)), a, setting_sim_ports);
    } else if (!std::strcmp(a, "--sim-host")) {
      setting(settings_set_sim_host(value(a)), a, setting_sim_host);
    } else if (!std::strcmp(a, "--d2xx")) {
      setting(settings_set_d2xx(value(a)), a, setting_d2xx);
    } else if (!std::strcmp(a, "--scale")) {
      setting(settings_set_scale(value(a)), a, setting_scale);
    } else {
      std::fprintf(stderr, "quorvan-assistant: unknown option %s\n", a);
      usage(stderr);
      return app_exit_usage;
    }
  }
  char env_error[64] = {};
  if (!settings_apply_env(given, plat_get_env, env_error, sizeof env_error)) {
    uint32_t which = 0;
    for (uint32_t bit = 1; bit <= setting_scale; bit <<= 1)
      if (!std::strcmp(settings_env_name(bit), env_error)) which = bit;
    std::fprintf(stderr,
                 "quorvan-assistant: the environment variable %s has a value that cannot be used (%s)\n",
                 env_error, settings_expected(which));
    return app_exit_usage;
  }

  // Messages the system cannot show are shown in a window the program draws.
  message_window_register();
  // A second copy says so before it shows any window of its own.
  plat_window_choose(headless ? plat_backend::headless : plat_backend::desktop);
  if (ticks >= 0) plat_message_box_auto(true);
  if (!app_instance_lock()) return app_exit_status();

  std::string error;
  plat_window_set_scale(settings.window_scale);
  if (!plat_window_open(headless ? plat_backend::headless : plat_backend::desktop, window_title,
                        frame_width, frame_height, error)) {
    std::fprintf(stderr, "quorvan-assistant: cannot open the window: %s\n", error.c_str());
    std::fprintf(stderr, "(no display? run with --headless, or under a virtual display such as xvfb-run)\n");
    plat_instance_unlock();
    return app_exit_failed;
  }
  // With the window open, closing the console it was started from must not
  // end the program unsaved: a console taken above is let go.
  if (!headless) plat_console_release();
  headless_set_real_time(true);
  if (ticks >= 0) plat_message_box_auto(true);

  pages_register_all();
  gfx_clear();
  app_startup();
  plat_timer_start(10);

  plat_event event;
  long ticks_seen = 0;
  // QUORVAN_TICK_STATS: the pace of the tick and the CPU it costs, measured
  // from the first tick to the last (bench/ticks_wine.sh reads the line).
  const char* stats_env = plat_get_env("QUORVAN_TICK_STATS");
  const bool tick_stats = stats_env && *stats_env && *stats_env != '0';
  long stat_ticks = 0;
  uint64_t first_ms = 0, last_ms = 0, first_cpu = 0, last_cpu = 0;
  while (!app_ended() && plat_next_event(event)) {
    if (tick_stats && event.kind == plat_event_kind::timer) {
      last_ms = plat_now_ms();
      last_cpu = plat_cpu_time_us();
      if (stat_ticks++ == 0) {
        first_ms = last_ms;
        first_cpu = last_cpu;
      }
    }
    if (event.kind == plat_event_kind::timer && ticks >= 0 && ticks_seen++ >= ticks) {
      // The run's ticks are done: end as closing the window does.
      event = plat_event{};
      event.kind = plat_event_kind::close;
    }
    app_handle_event(event);
  }
  if (tick_stats && stat_ticks > 1 && last_ms > first_ms) {
    const double seconds = double(last_ms - first_ms) / 1000.0;
    std::fprintf(stderr, "tick stats: %ld ticks in %.3f s = %.2f per second, CPU %.2f %%\n", stat_ticks - 1,
                 seconds, double(stat_ticks - 1) / seconds, double(last_cpu - first_cpu) / 1e4 / seconds);
  }
  // An unattended run learns from the exit code whether its work was kept.
  int status = app_exit_status();
  if (!screenshot.empty()) {
    if (gfx_write_png(screenshot.c_str()) == gfx_png_written) {
      std::printf("screenshot: %s\n", screenshot.c_str());
    } else {
      std::fprintf(stderr, "quorvan-assistant: cannot write the screenshot %s\n", screenshot.c_str());
      status = app_exit_failed;
    }
  }
  plat_window_close();
  return status;
}
