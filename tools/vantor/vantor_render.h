/*
 * vantor_render.h -- `vantor render`: frames of a composition of a project file to PNG files.
 */
#ifndef VANTOR_RENDER_H
#define VANTOR_RENDER_H

#include "vantor_args.h"

namespace vantor {

/* Runs the render the arguments describe; answers the tool's exit status (0 done, 1 failed, 2 a
 * usage error found once the project was read, 130 interrupted). Messages go to standard error,
 * the summary to standard output. */
int RunRender(const RenderArgs &args);

} // namespace vantor

#endif
