#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// A Windows INI file: "[section]" lines and "key=value" lines; section and key names match
// ignoring case. Read as UTF-8, or GB18030 when the bytes are not valid UTF-8. Writing keeps the
// order of sections and keys and writes UTF-8.
class IniFile {
public:
    bool load(const QString &path); // false when the file is absent or unreadable
    bool save(const QString &path) const;

    bool contains(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &def = {}) const;
    // A whole number, or def when the key is missing or its text is not one.
    int intValue(const QString &section, const QString &key, int def) const;
    bool boolValue(const QString &section, const QString &key, bool def) const;
    void setValue(const QString &section, const QString &key, const QString &value);

private:
    struct Entry {
        QString key, value;
    };
    struct Section {
        QString name;
        QVector<Entry> entries;
    };
    const Entry *find(const QString &section, const QString &key) const;
    QVector<Section> m_sections;
};
