/*
 * Reads and writes the chosen interface language as its code under view/language in the default
 * QSettings store, falling back to Japanese on a missing or unknown code.
 */
#include "settings/LanguageSettings.h"

#include <QSettings>

namespace {

const QString kKeyLanguage = QStringLiteral("view/language");

} // namespace

Language LoadLanguageSetting() {
    const QSettings settings;
    const std::optional<Language> language =
        LanguageFromCode(settings.value(kKeyLanguage).toString().toStdString());
    return language.value_or(Language::Japanese);
}

void SaveLanguageSetting(Language language) {
    QSettings settings;
    settings.setValue(kKeyLanguage, QString::fromLatin1(LanguageCode(language)));
    settings.sync();
}
