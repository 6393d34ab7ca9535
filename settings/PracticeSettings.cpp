/*
 * Stores the practice choices under "practice/..." keys with QSettings, as numbers, booleans and
 * short text names. The enum helpers turn the hand and practice modes into fixed names and back,
 * and any name they do not know becomes the default mode. Load reads each key and hands it to the
 * sequencer's setter, falling back to a default when the key is missing or unreadable. Save reads
 * the same values back from the player and syncs them at once.
 */
#include "settings/PracticeSettings.h"

#include "playback/Sequencer.h"

#include <QSettings>

namespace {

const QString kKeySpeed = QStringLiteral("practice/speed");
const QString kKeyRightHand = QStringLiteral("practice/right_hand");
const QString kKeyLeftHand = QStringLiteral("practice/left_hand");
const QString kKeyMetronome = QStringLiteral("practice/metronome");
const QString kKeyClickVolume = QStringLiteral("practice/metronome_volume");
const QString kKeyCountIn = QStringLiteral("practice/count_in");
const QString kKeyMode = QStringLiteral("practice/mode");

// Plain, and any value outside the listed cases, falls out of the switch and is saved as "plain",
// so the switch needs no default.
const char* PracticeModeName(PracticeMode mode) {
    switch (mode) {
    case PracticeMode::Wait:
        return "wait";
    case PracticeMode::PlayAlong:
        return "play_along";
    case PracticeMode::Plain:
        break;
    }
    return "plain";
}

// Any text other than the two known names maps to Plain, so a missing or misspelled value loads as
// plain play.
PracticeMode PracticeModeFromName(const QString& name) {
    if (name == QLatin1String("wait")) {
        return PracticeMode::Wait;
    }
    if (name == QLatin1String("play_along")) {
        return PracticeMode::PlayAlong;
    }
    return PracticeMode::Plain;
}

const char* HandModeName(HandMode mode) {
    switch (mode) {
    case HandMode::Mute:
        return "mute";
    case HandMode::Practise:
        return "practise";
    case HandMode::Play:
        break;
    }
    return "play";
}

// Works like PracticeModeFromName: only "mute" and "practise" are recognised, and anything else
// gives Play, both hands' default.
HandMode HandModeFromName(const QString& name) {
    if (name == QLatin1String("mute")) {
        return HandMode::Mute;
    }
    if (name == QLatin1String("practise")) {
        return HandMode::Practise;
    }
    return HandMode::Play;
}

} // namespace

void LoadPracticeSettings(CSequencer& player) {
    const QSettings settings;
    bool bOk = false;
    // bOk is false when the key is missing or its text is no number (e.g. "fast"), and the speed
    // then falls back to 100.
    const int nSpeed = settings.value(kKeySpeed).toInt(&bOk);
    player.SetSpeed(bOk ? nSpeed : 100); // SetSpeed holds it to 25-150 %
    player.SetHandMode(kRightHand, HandModeFromName(settings.value(kKeyRightHand).toString()));
    player.SetHandMode(kLeftHand, HandModeFromName(settings.value(kKeyLeftHand).toString()));
    // A missing key reads as false; a value that is there is converted by QVariant::toBool.
    player.SetMetronome(settings.value(kKeyMetronome, false).toBool());
    // bOk is reused here: toInt sets it again for this key, so the speed's result does not carry
    // over.
    const int nVolume = settings.value(kKeyClickVolume).toInt(&bOk);
    player.SetClickVolume(bOk ? nVolume : 80); // held to 0-100 %
    player.SetCountIn(settings.value(kKeyCountIn, false).toBool());
    player.SetPracticeMode(PracticeModeFromName(settings.value(kKeyMode).toString()));
}

void SavePracticeSettings(const CSequencer& player) {
    QSettings settings;
    // m_nSpeed is atomic; load() takes one snapshot of the current speed to store.
    settings.setValue(kKeySpeed, player.m_nSpeed.load());
    settings.setValue(kKeyRightHand, QLatin1String(HandModeName(player.GetHandMode(kRightHand))));
    settings.setValue(kKeyLeftHand, QLatin1String(HandModeName(player.GetHandMode(kLeftHand))));
    settings.setValue(kKeyMetronome, player.IsMetronomeOn());
    settings.setValue(kKeyClickVolume, player.GetClickVolume());
    settings.setValue(kKeyCountIn, player.IsCountInOn());
    settings.setValue(kKeyMode, QLatin1String(PracticeModeName(player.GetPracticeMode())));
    // sync() writes the values to storage now instead of waiting until the QSettings object is
    // destroyed.
    settings.sync();
}
