/*
 * Up_Format.h -- printf templates that a client may have replaced (private to the library).
 *
 * U's texts can come from a string callback and a package's from an override resource; a
 * translated template whose conversions differ from the built-in one must not reach snprintf.
 */
#ifndef UP_FORMAT_H
#define UP_FORMAT_H

#include <initializer_list>

#include "VT_Base.h"

/* Whether fmt has exactly the conversions listed ("s", "d", "ld", "lX", ...), in order; "%%" is
 * not a conversion. Flags and widths are allowed, '*' and precisions are not. */
bool Up_FormatMatches(const char *fmt, std::initializer_list<const char *> conversions);
/* fmt when it matches conversions, else builtIn. */
const char *Up_SafeFormat(const char *fmt, const char *builtIn,
                          std::initializer_list<const char *> conversions);
/* U's message index as a template: the client's text when it matches, else the built-in one. */
const char *Up_MessageFormat(int32_t index, std::initializer_list<const char *> conversions);

#endif
