/*
 * Reads and writes an INI file as an ordered list of sections, each holding ordered key=value
 * entries, kept in memory between load and save. Text is taken as UTF-8, or as GB18030 when that
 * fails. It is written back as UTF-8 with CRLF line ends. Lookups ignore case and return the first
 * match; setValue changes an entry in place or appends it.
 */
#include "printing/inifile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

bool IniFile::load(const QString &path) {
    // Cleared first, so a failed load leaves the file empty rather than holding the previous
    // contents.
    m_sections.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // Any invalid UTF-8 sequence anywhere makes the whole file decode again as GB18030.
    if (utf8.hasError()) {
        QStringDecoder gb("GB18030");
        text = gb.decode(bytes);
    }
    // A byte order mark is dropped so it does not become part of the first section name or key.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    Section *current = nullptr;
    // Splitting on '\n' alone works for CRLF files too, because trimmed() removes the trailing
    // '\r'.
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // A repeated section name starts a separate section rather than merging into the
            // earlier one.
            m_sections.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
            current = &m_sections.back();
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // Lines without '=', lines with an empty key, and entries before the first section are
        // dropped. For "a=b=c" the key is "a" and the value is "b=c".
        if (eq <= 0 || !current)
            continue;
        current->entries.push_back({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return true;
}

// Comments and blank lines read by load are not kept, so they do not come back. QSaveFile replaces
// the file only when commit succeeds, which leaves the old file in place on a failed write.
bool IniFile::save(const QString &path) const {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QString out;
    for (const Section &s : m_sections) {
        out += QLatin1Char('[') + s.name + QStringLiteral("]\r\n");
        for (const Entry &e : s.entries)
            out += e.key + QLatin1Char('=') + e.value + QStringLiteral("\r\n");
        out += QStringLiteral("\r\n");
    }
    f.write(out.toUtf8());
    return f.commit();
}

// Searches sections in order, so with repeated section names the earliest match of the key wins.
// The pointer stays valid only until m_sections or that entry list changes.
const IniFile::Entry *IniFile::find(const QString &section, const QString &key) const {
    for (const Section &s : m_sections) {
        if (s.name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        for (const Entry &e : s.entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return &e;
    }
    return nullptr;
}

bool IniFile::contains(const QString &section, const QString &key) const {
    return find(section, key) != nullptr;
}

QString IniFile::value(const QString &section, const QString &key, const QString &def) const {
    const Entry *e = find(section, key);
    return e ? e->value : def;
}

int IniFile::intValue(const QString &section, const QString &key, int def) const {
    const Entry *e = find(section, key);
    if (!e)
        return def;
    bool ok = false;
    const int v = e->value.trimmed().toInt(&ok);
    return ok ? v : def;
}

bool IniFile::boolValue(const QString &section, const QString &key, bool def) const {
    // Any non-zero integer is true. A value that is not an integer, such as "true", falls back to
    // def.
    return intValue(section, key, def ? 1 : 0) != 0;
}

// The loop keeps the last section whose name matches; when none matches, a new section is appended
// with the name exactly as passed.
void IniFile::setValue(const QString &section, const QString &key, const QString &value) {
    Section *sec = nullptr;
    for (Section &s : m_sections)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            sec = &s;
    if (!sec) {
        m_sections.push_back({section, {}});
        sec = &m_sections.back();
    }
    for (Entry &e : sec->entries)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = value;
            return;
        }
    sec->entries.push_back({key, value});
}
