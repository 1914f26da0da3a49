// The New Project page (page 2): the project's name and its module model.
#pragma once

extern bool new_project_ready;
void new_project_page_init();
void new_project_page_tick();
void new_project_page_click();
void new_project_page_draw(int full);
// Marks the chosen module's button and sets the module family and names.
void new_project_show_module();
void new_project_reset();
