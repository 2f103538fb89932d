// SPDX-License-Identifier: GPL-3.0-or-later
// Opening web and tel: addresses with the desktop's default handlers.
#pragma once

#include <QString>

namespace ui {

class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    // Returns at once and reports nothing, also when no handler opens.
    virtual void open_url(const QString& address) = 0;
};

class DesktopUrlOpener final : public UrlOpener {
  public:
    void open_url(const QString& address) override;
};

}  // namespace ui
