// SPDX-License-Identifier: GPL-3.0-or-later
// The overlay of a table still being filled.
#include "reports/busy_overlay.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace reports {

// Lays a label and a cancel button over a host widget after a delay. show_after arms a single-shot
// timer whose timeout sizes, raises and shows the overlay; finish disarms it and hides the
// overlay. Cancelling only emits a signal, so the owner has to call finish.
BusyOverlay::BusyOverlay(const QString& text, QWidget* host) : QWidget(host) {
    setObjectName(QStringLiteral("report_busy_overlay"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("report_busy_label"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    auto* cancel = new QPushButton(QStringLiteral("لغو"));
    cancel->setObjectName(QStringLiteral("report_cancel_button"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &BusyOverlay::cancel_requested);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    m_delay = new QTimer(this);
    m_delay->setSingleShot(true);
    connect(m_delay, &QTimer::timeout, this, [this] {
        setGeometry(parentWidget()->rect());
        raise();
        show();
    });
    host->installEventFilter(this);
    // An explicit hide keeps Qt from showing this child together with its host.
    hide();
}

void BusyOverlay::show_after(int delay_ms) {
    hide();
    // Starting a running timer restarts it, so a second call counts the delay anew.
    m_delay->start(delay_ms);
}

void BusyOverlay::finish() {
    m_delay->stop();
    hide();
}

bool BusyOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace reports
