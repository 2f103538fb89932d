// SPDX-License-Identifier: GPL-3.0-or-later
// A word and a cancel button laid over a table while a long run fills it.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

namespace reports {

// Covers `host` (a table's viewport), following its size. show_after() shows it once the delay
// has passed, unless finish() came first, so a quick run never flickers.
class BusyOverlay : public QWidget {
    Q_OBJECT
  public:
    BusyOverlay(const QString& text, QWidget* host);

    void show_after(int delay_ms);
    void finish();

  Q_SIGNALS:
    void cancel_requested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QTimer* m_delay = nullptr;
};

}  // namespace reports
