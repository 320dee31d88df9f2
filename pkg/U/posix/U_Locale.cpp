/*
 * U_Locale.cpp -- the locale's decimal and thousands characters, read through localeconv() and
 * cached. U_Birth reads them again, so a shell that sets its locale before starting the library
 * gets its characters.
 */
#include <clocale>
#include <cstring>

#include "U.h"
#include "U/indep/Up_Globals.h"

namespace {

bool gRead = false;
char gDecimal = '.';
char gThousands = ',';

bool IsOneCharacter(const char *text)
{
	return text && text[0] != '\0' && text[1] == '\0';
}

} // namespace

void Up_ReadLocaleChars(void)
{
	const std::lconv *conventions = std::localeconv();
	gDecimal = IsOneCharacter(conventions->decimal_point) ? conventions->decimal_point[0] : '.';
	if (IsOneCharacter(conventions->thousands_sep))
		gThousands = conventions->thousands_sep[0];
	else
		/* Locales that group with a multi-byte space and use ',' as their decimal character
		 * would otherwise get the same character for both, and numbers could not be read back. */
		gThousands = gDecimal == ',' ? ' ' : ',';
	gRead = true;
}

char U_DecimalChar(void)
{
	if (!gRead)
		Up_ReadLocaleChars();
	return gDecimal;
}

char U_ThousandsChar(void)
{
	if (!gRead)
		Up_ReadLocaleChars();
	return gThousands;
}
