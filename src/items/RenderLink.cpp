/*
 * Assigning null to each hook also releases whatever its callable had captured.
 */
#include "items/RenderLink.h"

void RenderLink::Reset() {
    instanceMaterial = nullptr;
    sharedMaterial = nullptr;
    setMaterial = nullptr;
    getColor = nullptr;
    setColor = nullptr;
    setFloat = nullptr;
    setText = nullptr;
    meshRendererOf = nullptr;
}
