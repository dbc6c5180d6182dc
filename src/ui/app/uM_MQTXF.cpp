// The front-desk page: its toolbar and quick-open box.
#include "app/uM_MQTXF.h"

#include "app/appcontext.h"
#include "common/forms.h"
#include "reports/ucx_kyecx.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

namespace {
struct BoardButton {
    int code;
    const char *caption;
    const char *name;
};
const BoardButton kButtons[] = {
    {1001, "客户开单(&A)", "btnKHKD"},    {1002, "消费(&S)", "btnKHXF"},
    {1003, "结帐(&Z)", "btnKHJZ"},        {1004, "预订(&Y)", "btnKHYD"},
    {1007, "发送短信(&D)", "btnFSDX"},    {1011, "交接班(&J)", "btnJJB"},
    {1012, "挂账付款(&K)", "tbitemGZFK"}, {1013, "冲销错误消费(&C)", "tbitemCXCWXF"},
    {1014, "积分兑换(&F)", "tbitemJFTH"}, {1015, "会员卡查询(&Q)", "tbitemHYKCX"},
};
} // namespace

TfrmM_MQTXF::TfrmM_MQTXF(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TfrmM_MQTXF"));
    setAutoFillBackground(true);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const BoardButton &b : kButtons) {
        auto *btn = new QToolButton(bar);
        btn->setObjectName(QString::fromLatin1(b.name));
        btn->setText(QString::fromUtf8(b.caption));
        btn->setAccessibleName(forms::plainCaption(btn->text()));
        btn->setProperty("code", b.code);
        bar->addWidget(btn);
    }
    // The member card query is the one board window that exists already.
    auto *cardQuery = bar->findChild<QToolButton *>(QStringLiteral("tbitemHYKCX"));
    connect(cardQuery, &QToolButton::clicked, this, [this] { ShowCardBalanceQuery(m_ctx, window()); });
    m_quick = forms::lineEdit(QStringLiteral("edtKSKD"), this);
    m_quick->setMaximumWidth(160);
    auto *quickRow = new QHBoxLayout;
    quickRow->setContentsMargins(10, 4, 10, 4);
    quickRow->addWidget(forms::label(QStringLiteral("快速开单:"), m_quick, this));
    quickRow->addWidget(m_quick);
    quickRow->addStretch();
    auto *board = new QLabel(QStringLiteral("前台消费"), this);
    board->setObjectName(QStringLiteral("boardPlaceholder"));
    board->setAlignment(Qt::AlignCenter);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(bar);
    v->addLayout(quickRow);
    v->addWidget(board, 1);
}

void TfrmM_MQTXF::ApplyPermissions() {
    const auto buttons = findChildren<QToolButton *>();
    for (QToolButton *b : buttons) {
        const QVariant code = b->property("code");
        if (code.isValid())
            b->setEnabled(m_ctx.HasPermission(code.toInt()));
    }
}
