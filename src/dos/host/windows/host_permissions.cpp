#include "dos/permissions.h"

namespace dos {

// TODO: Windows grants by access control lists, which only AccessCheck
// against the folder's security descriptor answers; until then a dry run
// on Windows meets no refusal the real run would meet.
void HostPermissions::RequireWrite(const std::string& path) { (void)path; }

}  // namespace dos
