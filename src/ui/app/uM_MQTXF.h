// The front-desk page: its toolbar and quick-open box.
#pragma once

#include <QWidget>

class AppContext;
class QLineEdit;

// The front-desk frame. Until the board arrives it holds its toolbar and quick-open box only.
class TfrmM_MQTXF : public QWidget {
    Q_OBJECT
public:
    explicit TfrmM_MQTXF(AppContext &ctx, QWidget *parent = nullptr);
    void ApplyPermissions();
    QLineEdit *quickOpen() const { return m_quick; }

private:
    AppContext &m_ctx;
    QLineEdit *m_quick;
};
