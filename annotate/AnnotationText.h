#pragma once
// Numbers of the annotations, written without regard to the locale ("15.00", never
// "15,00"). Their text becomes a QString through annotate/ProgramText.h.

#include <string>

// Fixed notation with the given number of decimals, as "%.*f" in the C locale.
std::string FormatFixed(double value, int decimals);
