/*
 * Swaps a segment's sprite to show its state; without baseImage nothing happens.
 */
#include "ui/ProgressBarElement.h"

void ProgressBarElement::SetComleted() {
    if (baseImage) baseImage->sprite = fiiled;
}

void ProgressBarElement::SetNotComleted() {
    if (baseImage) baseImage->sprite = stroke;
}
