// SPDX-License-Identifier: GPL-3.0-or-later
// The sales query window: bills by staff member, and a chart of the items sold.
#pragma once

#include "common/querywindow.h"

class QChart;
class QChartView;
class QDateEdit;
class QLineEdit;

// "营业员销售查询": the bill list and the item sales chart, both refreshed by each query.
class Tfrmcx_xsskxx : public QueryWindow {
    Q_OBJECT
public:
    explicit Tfrmcx_xsskxx(AppContext &ctx, QWidget *parent = nullptr);

    void exportData() override;
    void print() override;
    QChartView *chartView() const { return m_chartView; }
    // The chart's files in the application folder: the bitmap and the workbook that shows it.
    QString chartBitmapPath() const;
    QString chartWorkbookPath() const;

protected:
    void runQuery() override;
    void prepareFirstShow() override;
    void clearResults() override;

private:
    bool onChartTab() const;
    void tabChanged(int index);
    void fillChart();
    void clearChart(); // no bars, no axes
    void exportChart();

    QLineEdit *m_card, *m_name, *m_staff, *m_type;
    QDateEdit *m_from, *m_to;
    QChartView *m_chartView;
};
