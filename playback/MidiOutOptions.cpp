// MIDI output options of the command line, the backend factory and --list-midi-outputs.
#include "playback/MidiOutOptions.h"

#include "playback/FluidSynthBackend.h"
#include "playback/MidiInBackends.h"
#include "playback/MidiInChoice.h"
#include "playback/MidiOutChoice.h"
#include "playback/RtMidiBackend.h"
#include "texts/Texts.h"

#include <ostream>

#include <unistd.h>

// The options handled here, in the order ExtractMidiOutOptions tries them; an empty value name
// marks a flag that takes no value, any other a value that follows after a space or after "=".
const std::vector<MidiOutOptionInfo>& MidiOutOptionInfos() {
    // Built once, on the first call; ExtractMidiOutOptions keeps pointers into this vector, which
    // stay valid because it lives until the program ends.
    static const std::vector<MidiOutOptionInfo> s_aInfos = {
        {"list-midi-outputs", ""}, {"midi-out", "PORT"},     {"soundfont", "PATH"},
        {"audio-file", "PATH"},    {"list-midi-inputs", ""}, {"midi-in", "PORT"},
    };
    return s_aInfos;
}

// Unknown names give 1 and leave the options as they were; the flags ignore strValue. A repeated
// option overwrites the earlier value, so the last one given counts.
int SetMidiOutOption(MidiOutOptions& options, const std::string& strName,
                     const std::string& strValue) {
    if (strName == "list-midi-outputs")
        options.m_bListOutputs = true;
    else if (strName == "midi-out")
        options.m_strPort = strValue;
    else if (strName == "soundfont")
        options.m_strSoundFont = strValue;
    else if (strName == "audio-file")
        options.m_strAudioFile = strValue;
    else if (strName == "list-midi-inputs")
        options.m_bListInputs = true;
    else if (strName == "midi-in")
        options.m_strInput = strValue;
    else
        return 1;
    return 0;
}

// Removes every recognised option, with its value, from args and keeps the other arguments in
// their order. On an error it returns 1 with strError set, and args is left as it came.
int ExtractMidiOutOptions(std::vector<std::string>& args, MidiOutOptions& options,
                          std::string& strError) {
    std::vector<std::string> aRest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& strArg = args[i];
        // The "--" itself is kept along with everything after it, so the rest of the command line
        // still sees it.
        if (strArg == "--") { // everything after it is not an option
            aRest.insert(aRest.end(), args.begin() + static_cast<long>(i), args.end());
            break;
        }
        const MidiOutOptionInfo* pInfo = nullptr;
        std::string strValue;
        bool bInlineValue = false;
        for (const auto& info : MidiOutOptionInfos()) {
            const std::string strLong = std::string("--") + info.pszName;
            if (strArg == strLong) {
                pInfo = &info;
            } else if (strArg.rfind(strLong + "=", 0) == 0) {
                pInfo = &info;
                strValue = strArg.substr(strLong.size() + 1);
                bInlineValue = true;
            }
            if (pInfo)
                break;
        }
        if (!pInfo) {
            aRest.push_back(strArg);
            continue;
        }
        // A flag written with "=" is refused below, while an option that takes a value must get
        // one.
        const bool bTakesValue = pInfo->pszValueName[0] != '\0';
        if (bTakesValue && !bInlineValue) {
            if (i + 1 >= args.size()) {
                strError = std::string("Missing value after --") + pInfo->pszName + ".";
                return 1;
            }
            // The next argument is taken as it stands, even one that starts with "--": "--midi-out
            // --soundfont" sets the port to "--soundfont".
            strValue = args[++i];
        } else if (!bTakesValue && bInlineValue) {
            strError = std::string("--") + pInfo->pszName + " takes no value.";
            return 1;
        }
        SetMidiOutOption(options, pInfo->pszName, strValue);
    }
    args.swap(aRest);
    return 0;
}

// A device number other than MIDI_MAPPER opens that external port by its index as text (3 gives
// "3"); otherwise the port option chooses between an external port and the synthesizer.
std::unique_ptr<IMidiOutBackend> CreateMidiOutBackend(uint32_t uDeviceId,
                                                      const MidiOutOptions& options,
                                                      const MidiOutOptions& commandLine) {
    if (uDeviceId != MIDI_MAPPER)
        return std::make_unique<CRtMidiBackend>(std::to_string(uDeviceId));
    if (!IsSynthPort(options.m_strPort))
        return std::make_unique<CRtMidiBackend>(options.m_strPort);
    FluidSynthConfig config;
    config.m_strSoundFont = options.m_strSoundFont;
    const std::string& strGiven = commandLine.m_strSoundFont;
    // False only when the command line gave a SoundFont and the options still carry that same
    // path: given "a.sf2" with options "a.sf2" gives false, options "b.sf2" gives true, and none
    // given gives true.
    config.m_bSoundFontFromWindow = strGiven.empty() || strGiven != options.m_strSoundFont;
    config.m_strAudioFile = options.m_strAudioFile;
    config.m_dGain = SynthGainForVolume(options.m_nVolume);
    return std::make_unique<CFluidSynthBackend>(config);
}

// Prints the synthesizer, its SoundFont and audio file, then the numbered external ports, marking
// the one the options select. The result is always 0.
int ListMidiOutputs(std::ostream& out, const MidiOutOptions& options) {
    const bool bSynthDefault = IsSynthPort(options.m_strPort);
    out << "MIDI outputs (choose one with --midi-out PORT):\n";
    out << "  synth  Embedded synthesizer (FluidSynth)" << (bSynthDefault ? "  [selected]" : "")
        << "\n";
    const std::string strSoundFont =
        options.m_strSoundFont.empty() ? FindSoundFont() : options.m_strSoundFont;
    if (strSoundFont.empty()) {
        out << "         SoundFont: none found. Looked for:\n";
        for (const auto& strPath : SoundFontSearchPaths())
            out << "           " << strPath << "\n";
        out << "         Install timgm6mb-soundfont or fluid-soundfont-gm, or give one with "
               "--soundfont PATH.\n";
    } else {
        out << "         SoundFont: " << strSoundFont << "\n";
    }
    if (!options.m_strAudioFile.empty())
        out << "         Audio goes to the file " << options.m_strAudioFile << "\n";

    std::string strError;
    const std::vector<std::string> aPorts = ListExternalMidiPorts(strError);
    // With the synthesizer selected no port is searched, so no port line gets the mark.
    const int nSelected = bSynthDefault ? -1 : FindExternalMidiPort(aPorts, options.m_strPort);
    for (size_t i = 0; i < aPorts.size(); ++i) {
        // Indexes below 10 get one more space so that the names line up in one column.
        out << "  " << i << (i < 10 ? "      " : "     ") << aPorts[i]
            << (static_cast<int>(i) == nSelected ? "  [selected]" : "") << "\n";
    }
    // The most basic reason is named first: no sequencer device, then no permission, then the
    // lister's own error, and otherwise no port is plugged in.
    if (aPorts.empty()) {
        if (::access("/dev/snd/seq", F_OK) != 0)
            out << "No external MIDI ports: this machine has no ALSA sequencer (/dev/snd/seq).\n";
        else if (!AlsaSequencerAvailable())
            out << "No external MIDI ports: no permission to use /dev/snd/seq (join the "
                   "\"audio\" group and log in again).\n";
        else if (!strError.empty())
            out << "No external MIDI ports: " << strError << "\n";
        else
            out << "No external MIDI ports are connected.\n";
    }
    if (!bSynthDefault && nSelected < 0)
        out << "The port \"" << options.m_strPort << "\" is not among them.\n";
    return 0;
}

int ListMidiInputs(std::ostream& out, const MidiOutOptions& options) {
    std::string strError;
    const std::vector<std::string> aPorts = ListExternalMidiInputs(strError);
    const std::string strChosen = ChosenMidiInput(options.m_strInput);
    // The keyboard and "none" are named inputs and are marked by name, so no port is searched for
    // them.
    const int nSelected =
        IsNamedMidiInput(strChosen) ? -1 : FindExternalMidiPort(aPorts, options.m_strInput);
    const auto mark = [](bool bSelected) { return bSelected ? "  [selected]" : ""; };
    out << "MIDI inputs (choose one with --midi-in PORT):\n";
    out << "  " << kMidiInKeyboard << "  The computer keyboard"
        << mark(strChosen == kMidiInKeyboard) << "\n";
    out << "  " << kMidiInNone << "      No input" << mark(strChosen == kMidiInNone) << "\n";
    for (size_t i = 0; i < aPorts.size(); ++i) {
        out << "  " << i << (i < 10 ? "         " : "        ") << aPorts[i]
            << mark(static_cast<int>(i) == nSelected) << "\n";
    }
    if (aPorts.empty())
        out << "No MIDI input ports" << (strError.empty() ? " are connected." : ": " + strError)
            << "\n";
    if (!IsNamedMidiInput(strChosen) && nSelected < 0)
        out << "The port \"" << options.m_strInput
            << "\" given with --midi-in is not among them.\n";
    return 0;
}

// Returns 2 after a bad option and 0 after a listing (the program then ends). It returns -1 when
// the run goes on, with the recognised options removed from argc and argv.
int HandleMidiOutCommandLine(int& argc, char** argv, MidiOutOptions& commandLine, std::ostream& out,
                             std::ostream& err,
                             const std::function<MidiOutOptions()>& fnRemembered) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    MidiOutOptions options;
    std::string strError;
    if (ExtractMidiOutOptions(args, options, strError) != 0) {
        err << strError << "\n";
        return 2;
    }
    commandLine = options;
    if (!options.m_strAudioFile.empty() && !IsSynthPort(options.m_strPort))
        err << "melvora: "
            << FormatText(TextId::AudioFileIgnoredForPortFormat,
                          {options.m_strPort, options.m_strAudioFile})
            << "\n";
    // The listing shows what would play: the remembered choice (default options when fnRemembered
    // is empty) with the command line's options in their place.
    if (options.m_bListOutputs)
        return ListMidiOutputs(out, EffectiveMidiOutOptions(
                                        fnRemembered ? fnRemembered() : MidiOutOptions{}, options));
    if (options.m_bListInputs)
        return ListMidiInputs(out, options);

    // Keep the other arguments in argv, in order, for the rest of the command line.
    int nKept = 1;
    // args is argv without the options, in the same order, so each argv entry equal to the next
    // kept argument (index nKept - 1) moves down to slot nKept; argv[0] stays.
    for (int i = 1; i < argc && nKept <= static_cast<int>(args.size()); ++i) {
        if (args[static_cast<size_t>(nKept - 1)] == argv[i])
            argv[nKept++] = argv[i];
    }
    argc = nKept;
    // Keeps argv ending in a null pointer as main's argv does; the slot exists because argc only
    // shrank.
    argv[argc] = nullptr;
    return -1;
}
