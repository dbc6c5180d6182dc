// The points-rules window: how much consumption earns one point.
#pragma once

#include <QDialog>

class AppContext;
class QDoubleSpinBox;
class QSpinBox;

// "积分规则": the base score, with the two carry-over values kept in hidden boxes.
class Tfrmxf_jfgl : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmxf_jfgl(AppContext &ctx, QWidget *parent = nullptr);
    void save(); // 确定(&O)

protected:
    void showEvent(QShowEvent *e) override;

private:
    void load();
    AppContext &m_ctx;
    QDoubleSpinBox *m_baseScore, *m_scorePrice;
    QSpinBox *m_valveScore;
};
