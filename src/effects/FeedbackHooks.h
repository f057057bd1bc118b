// InstallFeedbackHooks: connects the game flow's and the merge's feedback
// calls to the vibration and colour controllers. Each call looks the
// controller up when it fires, so a scene without one stays quiet, and
// installing twice is harmless.
#pragma once

void InstallFeedbackHooks();
