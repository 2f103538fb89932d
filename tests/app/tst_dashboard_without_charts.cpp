// SPDX-License-Identifier: GPL-3.0-or-later
// The main screen's dashboard where the chart module cannot be found: each chart's place says
// so, and the rest of the dashboard stands.
#include "app/dashboard.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <cstdlib>

class TestDashboardWithoutCharts : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void each_chart_place_names_the_missing_module() {
        test_support::TestEnvironment env;
        QWidget area;
        area.resize(1300, 560);
        app::create_dashboard(&area, env.context());
        area.show();
        QVERIFY(area.findChild<QGroupBox*>("dashboard_box"));
        // The figures are read on a worker; the charts' places are filled when they arrive.
        QTRY_VERIFY(area.findChild<QLabel*>("daily_sales_chart_error_label"));
        QVERIFY(!area.findChild<QWidget*>("daily_sales_chart"));
        auto* label = area.findChild<QLabel*>("daily_sales_chart_error_label");
        QVERIFY2(label->text().startsWith(app::kChartErrorLead), qPrintable(label->text()));
        QVERIFY2(label->text().contains(QStringLiteral("libcafe_charts.so not found")),
                 qPrintable(label->text()));
        QTRY_VERIFY(label->isVisible());
        // A second build tries the module again and says the same.
        QWidget again;
        app::create_dashboard(&again, env.context());
        QTRY_VERIFY(again.findChild<QLabel*>("daily_sales_chart_error_label"));
        // With no sales the top products chart needs no module: its own empty label.
        QTRY_VERIFY(area.findChild<QLabel*>("top_products_empty_label"));
    }
};

int main(int argc, char* argv[]) {
    // The tests' way to the build's modules removed: this program's folder has none either.
    ::unsetenv("QT_PLUGIN_PATH");
    QApplication application(argc, argv);
    TestDashboardWithoutCharts test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_dashboard_without_charts.moc"
