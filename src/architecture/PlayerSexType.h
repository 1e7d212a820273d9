// The child's sex as the role selection and the user record hold it. Stored as its integer value.
#pragma once

namespace sprout {

enum class PlayerSexType { Male = 0, Female = 1, None = 2 };

}  // namespace sprout
