// SPDX-License-Identifier: GPL-3.0-or-later
// The progress dialog of long catalogue work.
#include "catalog/progress_dialog.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace catalog {
namespace {

// Shows one QProgressDialog per run: start() replaces a dialog left from an earlier run, step()
// moves the bar and reports a cancel, and finish(), also called by the destructor, deletes it.
constexpr int kShowAfterMilliseconds = 500;

}  // namespace

ProgressDialog::ProgressDialog(QWidget* parent, QString label)
    : m_parent(parent), m_label(std::move(label)) {}

ProgressDialog::~ProgressDialog() { finish(); }

void ProgressDialog::start(int total) {
    finish();
    // A range of 0 to 0 would turn the bar into a busy indicator, so a total of 0 becomes 1.
    m_dialog = new QProgressDialog(m_label, QStringLiteral("لغو"), 0, std::max(total, 1), m_parent);
    m_dialog->setObjectName(QStringLiteral("import_progress_dialog"));
    m_dialog->setWindowTitle(QStringLiteral("وارد کردن محصولات"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(kShowAfterMilliseconds);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setValue(0);
}

bool ProgressDialog::step(int done) {
    if (!m_dialog) return true;
    m_dialog->setValue(std::min(done, m_dialog->maximum()));
    QCoreApplication::processEvents();
    return !m_dialog->wasCanceled();
}

void ProgressDialog::finish() {
    // The QPointer clears itself when the dialog dies, so a second finish() does nothing.
    if (m_dialog) delete m_dialog.data();
}

}  // namespace catalog
