/*
 * Writes an end number into its label, if there is one.
 */
#include "ui/ProgressBarNumber.h"

#include <string>

void ProgressBarNumber::SetNumber(int value) {
    if (text) text->text = std::to_string(value);
}
