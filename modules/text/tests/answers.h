#pragma once
// Dialogs answered through the dialog hook: each caption with its own steps, taken in order, and
// "" for every other caption; a dialog with no step left is cancelled, so that a test never waits.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "vxwin.h"
#include "vxwin/testing.h"

namespace tt {

class DialogSteps {
public:
    using Step = std::function<void(HWND)>;

    std::vector<Step>& operator[](const std::string& caption) { return steps_[caption]; }
    // The captions of the dialogs opened.
    std::vector<std::string> seen;

    void answer(HWND d)
    {
        char title[64] = {};
        GetWindowTextA(d, title, sizeof title);
        seen.push_back(title);
        auto it = steps_.find(title);
        std::vector<Step>& steps = it != steps_.end() ? it->second : steps_[""];
        if (steps.empty()) {
            vxwin_dialog_press(d, IDCANCEL);
            return;
        }
        const Step step = steps.front();
        steps.erase(steps.begin());
        step(d);
    }

private:
    std::map<std::string, std::vector<Step>> steps_;
};

}  // namespace tt
