// What a DOS file name may hold: a base of up to eight characters and an
// extension of up to three, split at the first dot, made of bytes that DOS
// accepts and that the command interpreter and a host path read as nothing
// but a letter. The listings, the wildcards and the short names that mail
// gets all follow this one rule.
#pragma once

#include <cstddef>
#include <string_view>

namespace dos {

inline constexpr std::size_t kBaseWidth = 8;
inline constexpr std::size_t kExtWidth = 3;

// Whether `c` may stand in a DOS name's base or extension: not a control
// byte (0-31, 127), a blank, a dot, or one of " * + , / : ; < = > ? [ \ ] |.
bool IsDosNameCharacter(char c);

// `name` split at its first dot; `ext` is empty when there is none.
void SplitAtFirstDot(std::string_view name, std::string_view& base,
                     std::string_view& ext);

// Whether a host name is an 8.3 name that DOS would show (wildcards and
// listings see only these).
bool IsShortName(std::string_view host_name);

}  // namespace dos
