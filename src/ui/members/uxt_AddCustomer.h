// The member dialog: adds or changes one member, photo included.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class AppContext;
class QComboBox;
class QDateEdit;
class PhotoBox;
class QLineEdit;

// "新增会员" (mode "Add") or "修改会员" (mode "Modify" with the member's CustID). Accepted only
// after a successful save; the caller then reloads its list.
class Tfrmxt_AddCustomer : public QDialog {
    Q_OBJECT
public:
    Tfrmxt_AddCustomer(AppContext &ctx, const QString &mode, qint64 custId, QWidget *parent = nullptr);

    void save();        // 保存(&S)
    void choosePhoto(); // 选取图片, or a double click on the photo
    void clearPhoto();  // 清除图片
    // The photo as it will be stored: the bytes read from the record, or the chosen picture as a
    // bitmap; empty when there is none.
    QByteArray photoBytes() const;
    // Puts the picture of a file in the photo box; false (and "打开文件错误!") when the file is not
    // an image that can be read.
    bool loadPhotoFile(const QString &path);

private:
    void load(qint64 custId);

    AppContext &m_ctx;
    bool m_add;
    qint64 m_custId;
    QLineEdit *m_name, *m_idNumber, *m_company, *m_business, *m_hobby, *m_addr, *m_postal, *m_phone, *m_mobile, *m_fax,
        *m_mail, *m_web, *m_remark;
    QComboBox *m_sex;
    QDateEdit *m_birth;
    PhotoBox *m_photoBox;
    QString m_storedBirthDay; // as read, kept unless the picker is changed
    bool m_birthChanged = false;
};
