// The guide dialog box has moved out.
#pragma once

namespace sprout {

struct GuideDialogEnd {};

}  // namespace sprout
