// SPDX-License-Identifier: GPL-3.0-or-later
// Progress of long catalogue work shown in a progress dialog that can cancel it.
#pragma once

#include "catalog/progress.h"

#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

namespace catalog {

class ProgressDialog final : public Progress {
  public:
    ProgressDialog(QWidget* parent, QString label);
    ~ProgressDialog() override;

    // The dialog appears only when the work looks like it will last longer than a moment.
    void start(int total) override;
    // Keeps the window responsive and tells whether the user pressed the cancel button.
    bool step(int done) override;
    void finish() override;

  private:
    QWidget* m_parent;
    QString m_label;
    QPointer<QProgressDialog> m_dialog;
};

}  // namespace catalog
