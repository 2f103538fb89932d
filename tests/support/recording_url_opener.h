// SPDX-License-Identifier: GPL-3.0-or-later
// A URL opener for tests: remembers every address it was asked to open.
#pragma once

#include "ui/url_opener.h"

#include <QStringList>

namespace test_support {

class RecordingUrlOpener final : public ui::UrlOpener {
  public:
    void open_url(const QString& address) override { m_opened << address; }
    const QStringList& opened() const { return m_opened; }

  private:
    QStringList m_opened;
};

}  // namespace test_support
