/*
 * Tests the engine's error handler. Raise files a report in the shown list, or in the held list
 * while a Hold is open. Notify hands each report's text to the callback set with SetCallback,
 * oldest first, and WriteProtocol appends reports to a log file. The tests cover dropped repeats,
 * warnings that wait for Notify(1), nested Hold levels with commit and discard, the message
 * tables, the 511-character cut and reports from threads. They also show how an object name is
 * shown through a mapped drive yet logged as given. The fixture sets the English table and the
 * Listener callback before each test, and restores the English table afterwards.
 */
#include "foundation/TError.h"

#include "TempDir.h"

#include "platform/File.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records every text the callback receives and chooses its return value. Notify stops handing out
// texts once the callback answers non-zero.
struct Listener {
    std::vector<std::string> seen;
    int answer = 0;
    int stopAfter = -1; // answer non-zero once this many texts were seen
};

// Returns 1 when stopAfter is set and the count of texts seen has reached it, and answer
// otherwise.
int Listen(void* owner, const char* text) {
    auto* l = static_cast<Listener*>(owner);
    l->seen.push_back(text);
    if (l->stopAfter >= 0 && static_cast<int>(l->seen.size()) >= l->stopAfter) return 1;
    return l->answer;
}

class ErrorHandler : public testing::Test {
protected:
    // The texts the tests compare against come from the English table. Tests that install another
    // table rely on TearDown to put the English one back.
    void SetUp() override {
        TError::SetTable(TError::EnglishTable());
        TError::SetCallback(&listener, Listen);
    }
    void TearDown() override { TError::SetTable(TError::EnglishTable()); }
    Listener listener;
};

// A Raise identical in code, text, object, source and line adds no record. It marks the existing
// one to be shown once more, so the second Notify delivers that repeat plus the line-11 report:
// three texts in all.
TEST_F(ErrorHandler, RepeatsAreDroppedAndShownAgainOnce) {
    TError::Raise(2, "msg", "a.ini", "Source\\X", 10);
    EXPECT_EQ(TError::Notify(0), 0);
    TError::Raise(2, "msg", "a.ini", "Source\\X", 10);
    EXPECT_EQ(TError::ShownList().Count(), 1);
    TError::Raise(2, "msg", "a.ini", "Source\\X", 11); // another line: kept
    EXPECT_EQ(TError::ShownList().Count(), 2);
    EXPECT_EQ(TError::Notify(0), 0);
    EXPECT_EQ(listener.seen,
              (std::vector<std::string>{"ERROR: That file does not exist. (a.ini)",
                                        "ERROR: That file does not exist. (a.ini)",
                                        "ERROR: That file does not exist. (a.ini)"}));
}

// With null message and object the text has no parentheses. The first Notify returns 1 after one
// text. The next call resumes at the second report, so the first counts as delivered.
TEST_F(ErrorHandler, NotifyHandsOutOldestFirstAndStopsOnRequest) {
    TError::Raise(2, nullptr, nullptr, nullptr, 1);
    TError::Raise(3, nullptr, nullptr, nullptr, 2);
    TError::Raise(4, nullptr, nullptr, nullptr, 3);
    listener.stopAfter = 1;
    EXPECT_EQ(TError::Notify(0), 1);
    ASSERT_EQ(listener.seen.size(), 1u);
    EXPECT_EQ(listener.seen[0], "ERROR: That file does not exist.");
    listener.stopAfter = -1;
    EXPECT_EQ(TError::Notify(0), 0);
    EXPECT_EQ(listener.seen,
              (std::vector<std::string>{
                  "ERROR: That file does not exist.", "ERROR: That file cannot be opened.",
                  "ERROR: There was an error while trying to read that file."}));
    EXPECT_FALSE(TError::ErrorsPending());
}

// Codes 77 and 150 have no entry in the English table, so both read "Unknown error!". An object of
// "-" gets no parentheses. Codes 150 and 103 wait as warnings until Notify(1), which labels them
// WARNING.
TEST_F(ErrorHandler, WarningsWaitForNotifyWithWarnings) {
    TError::Raise(150, nullptr, "obj", nullptr, 1);
    TError::Raise(77, nullptr, "-", nullptr, 2);
    EXPECT_EQ(TError::Notify(0), 0);
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"ERROR: Unknown error!"}));
    EXPECT_TRUE(TError::WarningsPending());
    EXPECT_EQ(TError::Notify(1), 0);
    EXPECT_EQ(listener.seen.back(), "WARNING: Unknown error! (obj)");
    TError::Raise(103, nullptr, nullptr, nullptr, 3);
    EXPECT_EQ(TError::Notify(1), 0);
    EXPECT_EQ(listener.seen.back(), "WARNING: File is empty!");
}

// Each Hold lowers the level by one. Reports raised while held go to the held list and Notify
// shows none of them. DiscardPending drops only the current level's reports. CommitPending at the
// outer level makes its reports visible after the Release.
TEST_F(ErrorHandler, HeldReportsAreCommittedOrDiscardedByLevel) {
    TError::Hold();
    TError::Raise(2, nullptr, "outer", nullptr, 1);
    TError::Hold();
    TError::Raise(3, nullptr, "inner", nullptr, 2);
    EXPECT_EQ(TError::Notify(0), 0);
    EXPECT_TRUE(listener.seen.empty());
    EXPECT_EQ(TError::HeldList().Count(), 2);
    TError::DiscardPending(); // level -2: only the inner report
    TError::Release();
    EXPECT_EQ(TError::HeldList().Count(), 1);
    TError::CommitPending();
    TError::Release();
    EXPECT_EQ(TError::Notify(0), 0);
    EXPECT_EQ(listener.seen,
              (std::vector<std::string>{"ERROR: That file does not exist. (outer)"}));

    TError::Hold();
    TError::Raise(4, nullptr, nullptr, nullptr, 3);
    TError::Raise(5, nullptr, nullptr, nullptr, 4);
    TError::CommitPending();
    TError::Release();
    EXPECT_EQ(TError::Notify(0), 0);
    ASSERT_EQ(listener.seen.size(), 3u);
    // Committed reports come out in the order they were raised.
    EXPECT_EQ(listener.seen[1], "ERROR: There was an error while trying to read that file.");
}

// Without a callback, Notify returns 1 and delivers nothing. AcknowledgeAll then marks every
// report as handled, so even Notify(1) with the listener back hands out none.
TEST_F(ErrorHandler, NoCallbackStopsAndAcknowledgeSkipsEverything) {
    TError::SetCallback(nullptr, nullptr);
    TError::Raise(2, nullptr, nullptr, nullptr, 1);
    TError::Raise(3, nullptr, nullptr, nullptr, 2);
    EXPECT_EQ(TError::Notify(0), 1);
    TError::AcknowledgeAll();
    TError::SetCallback(&listener, Listen);
    EXPECT_EQ(TError::Notify(1), 0);
    EXPECT_TRUE(listener.seen.empty());
}

// Raises error 9 from inside the callback, then calls Notify again and returns that nested result
// as its own answer.
int RaiseInside(void* owner, const char* text) {
    TError::Raise(9, nullptr, nullptr, nullptr, 99);
    static_cast<Listener*>(owner)->seen.push_back(text);
    return TError::Notify(0); // nested: reports the raised-while-notifying flag
}

// The outer Notify returns 1 and the flag is set. The shown list still holds one record, so the
// report raised during notification was not added.
TEST_F(ErrorHandler, ReportsDuringNotifyAreDropped) {
    TError::SetCallback(&listener, RaiseInside);
    TError::Raise(2, nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(TError::Notify(0), 1);
    EXPECT_TRUE(TError::RaisedWhileNotifying());
    EXPECT_EQ(TError::ShownList().Count(), 1);
}

// While the saved iterator is pushed, inserts into the shown list are refused. The first refused
// error is kept aside and delivered by the next Notify although Count is 0; the second is lost.
TEST_F(ErrorHandler, FirstErrorWithoutRoomIsKeptAside) {
    TListIter saved;
    TError::ShownList().PushIter(saved); // the list refuses inserts
    TError::Raise(2, nullptr, "first", nullptr, 1);
    TError::Raise(3, nullptr, "second", nullptr, 2); // lost
    TError::ShownList().PopIter(saved);
    EXPECT_EQ(TError::ShownList().Count(), 0);
    EXPECT_EQ(TError::Notify(0), 0);
    EXPECT_EQ(listener.seen,
              (std::vector<std::string>{"ERROR: That file does not exist. (first)"}));
}

TEST_F(ErrorHandler, TablesAndLookup) {
    EXPECT_STREQ(TError::Lookup(0), "no error");
    // Code 0 appears at indexes 0 and 1 of the English table, and Lookup returns the first entry's
    // text.
    EXPECT_EQ(TError::Lookup(0), TError::EnglishTable()[0].text); // the first of the two
    EXPECT_STREQ(TError::Lookup(36), "Not supported PCX format!");
    EXPECT_STREQ(TError::Lookup(202), "Debug message!");
    TError::SetTable(nullptr);
    // A null table falls back to the English one.
    EXPECT_EQ(TError::GetTable(), TError::EnglishTable());

    TError::SetTable(TError::GermanTable());
    EXPECT_STREQ(TError::Lookup(3), "Die Datei kann nicht ge\xf6"
                                    "ffnet werden.");
    // Under the German table, codes 8 and 44 still give English texts.
    EXPECT_STREQ(TError::Lookup(8), "An error ocurred on closing that directory.");
    EXPECT_STREQ(TError::Lookup(44), "Unknown error!");
    EXPECT_STREQ(TError::Lookup(201), "Annahme falsch.");

    // Tables end with an entry of code -1; the count excludes it.
    auto count = [](const TErrorMsg* t) {
        int n = 0;
        while (t[n].code != -1)
            ++n;
        return n;
    };
    EXPECT_EQ(count(TError::EnglishTable()), 72);
    EXPECT_EQ(count(TError::GermanTable()), 70);
    // The pairs show the English table mostly ascending, but code 36 sits at index 48, after 47;
    // Lookup(36) above still finds it.
    const int order[] = {0, 0, 1, 35, 37, 47, 36, 48, 63, 101, 103, 199, 202};
    const int at[] = {0, 1, 2, 36, 37, 47, 48, 49, 64, 65, 67, 68, 71};
    for (size_t i = 0; i < std::size(order); ++i)
        EXPECT_EQ(TError::EnglishTable()[at[i]].code, order[i]) << at[i];

    // A table built at run time works the same.
    TErrorMsg own[2] = {{5, "eigen"}, {-1, ""}};
    // A local array ending in code -1 serves as a table just as the built-in ones do.
    TError::SetTable(own);
    EXPECT_STREQ(TError::Lookup(5), "eigen");
}

// The table text is empty and the object 600 characters long; the text handed to the callback is
// cut to 511 characters.
TEST_F(ErrorHandler, LongTextsAreCutAt511) {
    TErrorMsg own[2] = {{1, ""}, {-1, ""}};
    std::string longName(600, 'n');
    TError::SetTable(own);
    TError::Raise(1, nullptr, longName.c_str(), nullptr, 1);
    TError::Notify(0);
    ASSERT_EQ(listener.seen.size(), 1u);
    EXPECT_EQ(listener.seen[0].size(), 511u);
}

// Each thread raises its own code with a different line each time, so no report is a repeat; all 4
// × 50 = 200 must land in the shown list.
TEST_F(ErrorHandler, ReportsFromManyThreadsAreAllKept) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                TError::Raise(100 + t, nullptr, nullptr, "thread", i);
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(TError::ShownList().Count(), 200);
}

// The error protocol.

std::string ReadText(const std::string& path) {
    auto bytes = testsupport::TempDir::Read(path);
    return std::string(bytes.begin(), bytes.end());
}

// Matches a date line in the layout of std::asctime: weekday, month, a space-padded day, hh:mm:ss,
// a four-digit year and a newline.
const char kCalendar[] =
    "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n";

// Builds the regex for one protocol record, ending in a blank line. Arguments other than the kind
// and code must already be regex-escaped.
std::string RecordPattern(const std::string& kind, const std::string& text, int code,
                          const std::string& object, const std::string& source,
                          const std::string& comment) {
    return std::string("Date=") + kCalendar + kind + "=" + text + "\nCode=" + std::to_string(code) +
           "\nObject=" + object + "\nSource=" + source + "\nComment=" + comment + "\n\n";
}

// With no reports, WriteProtocol creates no file. The first write adds the header once, then one
// record per report: code 2 as Error and 150 as Warning. A null object or comment becomes "-", and
// the source is joined to its line with a comma. Later calls append only reports not yet written.
TEST_F(ErrorHandler, ProtocolIsCreatedOnceAndAppendedTo) {
    testsupport::TempDir dir;
    std::string log = dir.File("error.log");
    TError::WriteProtocol(log.c_str());
    EXPECT_TRUE(testsupport::TempDir::Read(log).empty()); // nothing to write: no file

    TError::Raise(2, nullptr, nullptr, "Source\\TFile", 95);
    TError::Raise(150, "a (comment)", "thing.pic", "Source\\X", 7);
    TError::WriteProtocol(log.c_str());
    std::string header =
        std::string("Error Protocol V1\\.2 \n") + kCalendar + std::string(75, '-') + "\n";
    std::string first =
        RecordPattern("Error", "That file does not exist\\.", 2, "-", "Source\\\\TFile,95", "-");
    std::string second = RecordPattern("Warning", "Unknown error!", 150, "thing\\.pic",
                                       "Source\\\\X,7", "a \\(comment\\)");
    EXPECT_TRUE(std::regex_match(ReadText(log), std::regex(header + first + second)))
        << ReadText(log);

    TError::WriteProtocol(log.c_str()); // nothing new
    EXPECT_TRUE(std::regex_match(ReadText(log), std::regex(header + first + second)));

    TError::Raise(9, nullptr, nullptr, "Source\\TString", 46);
    TError::WriteProtocol(log.c_str());
    std::string third = RecordPattern("Error", "There's not enough memory available\\.", 9, "-",
                                      "Source\\\\TString,46", "-");
    EXPECT_TRUE(std::regex_match(ReadText(log), std::regex(header + first + second + third)))
        << ReadText(log);
}

// The log cannot be opened because its folder is missing. The reports that failure raises are
// discarded and the level returns to 0, while the pending report survives to be written at the
// next good path.
TEST_F(ErrorHandler, ProtocolThatCannotBeOpenedRetriesLater) {
    testsupport::TempDir dir;
    std::string log = dir.File("missing/folder/error.log");
    TError::Raise(2, nullptr, nullptr, nullptr, 1);
    TError::WriteProtocol(log.c_str());
    EXPECT_EQ(TError::ShownList().Count(), 1); // the file's own reports were discarded
    EXPECT_EQ(TError::HeldList().Count(), 0);
    EXPECT_EQ(TError::Level(), 0);
    std::string good = dir.File("error.log");
    TError::WriteProtocol(good.c_str());
    EXPECT_NE(ReadText(good).find("Code=2\n"), std::string::npos);
}

// The application's side of the contract: hold, write the protocol, ask,
// release, answer.
struct App {
    std::string log;
    std::vector<std::string> asked;
    std::vector<int> levels;
};

// Follows the contract: Hold before writing the protocol, then Release. The level recorded inside
// the callback shows one open Hold, -1.
int AppOnError(void* owner, const char* text) {
    auto* app = static_cast<App*>(owner);
    TError::Hold();
    app->levels.push_back(TError::Level());
    TError::WriteProtocol(app->log.c_str());
    app->asked.push_back(text);
    TError::Release();
    return 0;
}

// The player is shown the file as the machine names it; the protocol keeps
// the name the game asked for.
TEST_F(ErrorHandler, AFileIsShownByItsHostNameAndLoggedByTheGames) {
    testsupport::TempDir dir;
    dir.Write("Rooms/Cabin.rla", "");
    // Maps drive G to the temporary folder so game paths on G resolve to files on this machine.
    platform::MapDrive('G', dir.Path().string().c_str());
    App app{dir.File("error.log"), {}, {}};
    TError::SetCallback(&app, AppOnError);
    TError::Raise(2, nullptr, "G:\\rooms\\cabin.rla", nullptr, 1);
    EXPECT_EQ(TError::Notify(0), 0);
    platform::MapDrive('G', nullptr);
    EXPECT_EQ(app.asked, (std::vector<std::string>{"ERROR: That file does not exist. (" +
                                                   dir.File("Rooms/Cabin.rla") + ")"}));
    EXPECT_NE(ReadText(app.log).find("Object=G:\\rooms\\cabin.rla\n"), std::string::npos);
}

// Every kind of name the box may show: a path on a mapped drive becomes the
// file's place on this machine (the case it has on disk, the host's
// separators, the drive's folder), whatever its own case, separators or
// whether the file is there; a name that is no path, none, an unmapped drive
// and text that only looks like a format stand as given. The protocol keeps
// every name as the game gave it.
TEST_F(ErrorHandler, EachKindOfNameIsShownByTheHostAndLoggedAsGiven) {
    testsupport::TempDir dir;
    dir.Write("Rooms/Cabin.rla", "");
    dir.Write("Rooms/Sub Dir/Deck.RLA", "");
    const std::string folder = dir.Path().string();
    // parenthesised is false only for the "-" and null objects, which add nothing to the box text.
    const struct {
        const char* object;
        std::string shown; // in the box's parentheses
        bool parenthesised;
    } cases[] = {
        {"radio", "radio", true},
        {"-", "", false},
        {nullptr, "", false},
        {"", "", true},
        {"G:\\rooms\\cabin.rla", folder + "/Rooms/Cabin.rla", true},
        {"g:\\ROOMS\\SUB DIR\\deck.rla", folder + "/Rooms/Sub Dir/Deck.RLA", true},
        {"G:/rooms/CABIN.RLA", folder + "/Rooms/Cabin.rla", true},
        {"G:\\rooms\\missing.rla", folder + "/Rooms/missing.rla", true},
        {"G:\\no folder\\x.rla", folder + "/no folder/x.rla", true},
        {"G:", folder, true},
        {"Q:\\x.ini", "Q:\\x.ini", true},
        {"%s%n", "%s%n", true},
    };
    platform::MapDrive('G', folder.c_str());
    int line = 0;
    for (const auto& c : cases)
        TError::Raise(2, nullptr, c.object, nullptr, ++line);
    EXPECT_EQ(TError::Notify(0), 0);
    platform::MapDrive('G', nullptr);
    const std::string log = dir.File("error.log");
    TError::WriteProtocol(log.c_str());
    const std::string text = ReadText(log);
    std::vector<std::string> logged;
    const std::regex objectLine("Object=([^\n]*)\n");
    // Collects each Object= line of the protocol in order, one per report.
    for (std::sregex_iterator m(text.begin(), text.end(), objectLine), end; m != end; ++m)
        logged.push_back((*m)[1]);
    ASSERT_EQ(listener.seen.size(), std::size(cases));
    ASSERT_EQ(logged.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.object ? c.object : "null");
        const std::string box = "ERROR: That file does not exist.";
        EXPECT_EQ(listener.seen[i], c.parenthesised ? box + " (" + c.shown + ")" : box);
        // A null object is logged as "-".
        EXPECT_EQ(logged[i], c.object ? c.object : "-");
    }
}

TEST_F(ErrorHandler, ApplicationCallbackWritesTheProtocolWhileHeld) {
    testsupport::TempDir dir;
    App app{dir.File("error.log"), {}, {}};
    TError::Raise(31, nullptr, "start.fnt", nullptr, 1);
    TError::SetCallback(&app, AppOnError);
    // The report from start-up is marked handled, so Notify never shows it, yet the protocol
    // written inside the callback still contains it.
    TError::AcknowledgeAll(); // reports from start-up are not shown
    TError::Raise(38, nullptr, "title.bmp", nullptr, 2);
    EXPECT_EQ(TError::Notify(0), 0);
    EXPECT_EQ(app.asked,
              (std::vector<std::string>{"ERROR: That BMP image cannot be found. (title.bmp)"}));
    EXPECT_EQ(app.levels, (std::vector<int>{-1}));
    EXPECT_EQ(TError::Level(), 0);
    std::string text = ReadText(app.log);
    EXPECT_NE(text.find("Object=start.fnt"), std::string::npos); // written though never shown
    EXPECT_NE(text.find("Object=title.bmp"), std::string::npos);
}

} // namespace
