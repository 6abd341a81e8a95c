#pragma once
// Test seam of merging: the "Name Conflict" form as the user would fill it in. Not part of the
// kernel's public interface.

#include <string>

namespace vxk_seam {

// The form while it waits for a click.
struct ConflictForm {
    std::string kind;   // field 3: the kind of entry
    std::string name;   // field 4: the conflicting name
    std::string edit;   // field 5: the new name, edited by the user
    bool apply = false; // check box 7 "Apply to Following Objects"
    int defid = 0;      // the default button: 9 Replace or 8 Rename
};
// Called each time the form waits; changes edit and apply as the user would and answers the
// button pressed: 6 "Suggest Name", 8 "Rename", 9 "Replace" or 10 "Cancel". Without a hook the
// form answers its default button.
using ConflictHook = int (*)(ConflictForm& form);
void set_conflict_hook(ConflictHook hook);

}  // namespace vxk_seam
