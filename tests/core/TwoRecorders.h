// Two sound outputs for the tests of switching outputs, each a recorder: pOld is the configured
// output, pNew the port "Piano"; the device builds the one its options name. Opens the old one.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "playback/MidiRecorder.h"
#include "playback/Sequencer.h"

inline void UseTwoRecorders(CSequencer& seq, std::shared_ptr<CMidiRecording> pOld,
                            std::shared_ptr<CMidiRecording> pNew, const void* pOwner) {
    CMidiOutDevice& device = *seq.m_pMidiOut;
    device.m_fnCreateBackend = [&device, pOld, pNew](uint32_t) -> std::unique_ptr<IMidiOutBackend> {
        return std::make_unique<CMidiRecorder>(device.m_options.m_strPort == "Piano" ? pNew : pOld);
    };
    device.m_hOwnerWnd = pOwner;
    EXPECT_EQ(device.Open(), 0);
}
