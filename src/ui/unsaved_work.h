// SPDX-License-Identifier: GPL-3.0-or-later
// A screen that may hold work not yet saved, which leaving the screen would discard.
#pragma once

namespace ui {

class UnsavedWork {
  public:
    virtual ~UnsavedWork() = default;
    // True when the screen may be left: it holds nothing unsaved, or the user, asked, agreed
    // to discard it.
    virtual bool confirm_leaving() = 0;
};

}  // namespace ui
