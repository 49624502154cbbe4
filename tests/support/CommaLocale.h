#pragma once
// The C library's numbers with a decimal comma, as a German session gives them: tests
// that numbers are shown and read with a point whatever the locale.

namespace testsupport {

// Sets LC_NUMERIC to a comma-decimal locale: an installed one, else de_DE built with
// localedef into a scratch folder. False when neither can be had.
bool UseCommaDecimalCLocale();

} // namespace testsupport
