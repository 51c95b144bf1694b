// A scanner worker that speaks the protocol but lies in its replies, started by the tests
// in place of VintaroScanner. VINTARO_LIAR_MODE picks the lie:
//   notxml   - replies with bytes that are no XML
//   huge     - replies with a 16 MiB document of junk elements (four times the cap on replies)
//   nonsense - replies with a LIST of empty, foreign and unrelated elements
//   told     - replies with a plausible description of the file asked about
//   padded   - the same, padded to just over the cap on replies
//   bigframe - a frame header claiming one byte over the cap on replies, then a few bytes
//   badmagic - a frame under a wrong magic number
// The last two write the pipe by hand (RawPipeWorker); the others speak through the framework.
#include "plugin/discovery/ScannerSuperprocess.h"
#include "support/RawPipeWorker.h"

#include <juce_events/juce_events.h>

namespace
{
/** A LIST with one named VST3 plug-in in the file the request names, and padding bytes. */
juce::String describeRequestedFile (const juce::MemoryBlock& request, size_t paddingBytes)
{
    juce::MemoryInputStream in (request, false);
    in.readString(); // the format's name
    juce::XmlElement list ("LIST");
    auto* plugin = list.createNewChildElement ("PLUGIN");
    plugin->setAttribute ("name", "Told");
    plugin->setAttribute ("format", "VST3");
    plugin->setAttribute ("file", in.readString());
    if (paddingBytes > 0)
        list.createNewChildElement ("PAD")->setAttribute ("bytes", juce::String::repeatedString ("x", (int) paddingBytes));
    return list.toString();
}

juce::String makeLie (const juce::String& mode, const juce::MemoryBlock& request)
{
    if (mode == "told")
        return describeRequestedFile (request, 0);
    if (mode == "padded")
        return describeRequestedFile (request, ScannerSuperprocess::maxReplyBytes);
    if (mode == "notxml")
        return "\x01\x02 this is not < xml";
    if (mode == "huge")
    {
        juce::MemoryOutputStream text;
        text << "<LIST>";
        while (text.getDataSize() < 4 * ScannerSuperprocess::maxReplyBytes)
            text << "<JUNK a=\"0123456789012345678901234567890123456789\"/>";
        text << "</LIST>";
        return text.toString();
    }
    return "<LIST><PLUGIN/><PLUGIN name=\"x\" format=\"VST3\" file=\"/etc/passwd\" uniqueId=\"-999999999999\"/>"
           "<SOMETHING/></LIST>";
}

class LyingWorker : public juce::ChildProcessWorker
{
public:
    void handleMessageFromCoordinator (const juce::MemoryBlock& message) override
    {
        if (message.isEmpty())
            return;
        const auto lie = makeLie (juce::SystemStats::getEnvironmentVariable ("VINTARO_LIAR_MODE", "nonsense"), message);
        sendMessageToCoordinator (juce::MemoryBlock (lie.toRawUTF8(), lie.getNumBytesAsUTF8()));
    }

    void handleConnectionLost() override { juce::MessageManager::getInstance()->stopDispatchLoop(); }
};

/** Reads the request, puts the lie on the wire, and waits to be let go. */
int runRaw (const juce::String& commandLine, const juce::String& mode)
{
    RawPipeWorker pipe;
    if (! pipe.connect (commandLine, "VintaroScannerIPC_v1") || ! pipe.readMessage().has_value())
        return 1;
    const bool bigFrame = mode == "bigframe";
    const juce::uint32 header[2] = { juce::ByteOrder::swapIfBigEndian (bigFrame ? FramedPipe::magic : FramedPipe::magic ^ 0xffu),
                                     juce::ByteOrder::swapIfBigEndian ((juce::uint32) (bigFrame ? ScannerSuperprocess::maxReplyBytes + 1 : 7)) };
    pipe.writeRaw (header, (int) sizeof (header));
    pipe.writeRaw ("<LIST/>", 7);
    pipe.drainUntilClosed();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const auto commandLine = juce::StringArray (argv + 1, argc - 1).joinIntoString (" ");
    const auto mode = juce::SystemStats::getEnvironmentVariable ("VINTARO_LIAR_MODE", "nonsense");
    if (mode == "bigframe" || mode == "badmagic")
        return runRaw (commandLine, mode);

    LyingWorker worker;
    if (! worker.initialiseFromCommandLine (commandLine, "VintaroScannerIPC_v1", 0))
        return 1;
    juce::MessageManager::getInstance()->runDispatchLoop();
    return 0;
}
