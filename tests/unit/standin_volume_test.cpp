// The stand-in's look at a drive's root and at an entry: what tells a drive
// that went away, or another volume in its place, from a file that is gone.
#include <filesystem>

#include "platform/drives.h"
#include "platform/files.h"
#include "standin_fixture.h"

namespace standin_test {
namespace {

class StandinVolume : public StandinTree {};

TEST_F(StandinVolume, ReadableRootHasASerialThatStaysTheSame) {
    const platform::Volume first = platform::look_at_volume('E');
    EXPECT_TRUE(first.readable);
    EXPECT_TRUE(first.has_serial);
    const platform::Volume again = platform::look_at_volume('e');
    EXPECT_EQ(again.serial, first.serial);
}

TEST_F(StandinVolume, PulledOutStickIsNotReadable) {
    std::filesystem::rename(stick_, root_ + "/pulled");
    EXPECT_FALSE(platform::look_at_volume('E').readable);
    std::filesystem::rename(root_ + "/pulled", stick_);
}

TEST_F(StandinVolume, AnotherVolumeInItsPlaceHasAnotherSerial) {
    const platform::Volume first = platform::look_at_volume('E');
    std::filesystem::rename(stick_, root_ + "/first");
    std::filesystem::create_directories(stick_);
    const platform::Volume second = platform::look_at_volume('E');
    EXPECT_TRUE(second.readable);
    EXPECT_NE(second.serial, first.serial);
}

// A root that can be read but not listed is there, and not listable: its
// listings would come out empty.
TEST_F(StandinVolume, RootThatRefusesToBeListedIsReadableButNotListable) {
    EXPECT_TRUE(platform::look_at_volume('E', true).listable);
    env_.set("NODREL_STANDIN_UNLISTABLE", "E:\\");
    const platform::Volume refused = platform::look_at_volume('E', true);
    EXPECT_TRUE(refused.readable);
    EXPECT_FALSE(refused.listable);
    EXPECT_TRUE(refused.has_serial);
}

TEST_F(StandinVolume, UnknownLetterAndSubstDriveHaveNoVolume) {
    env_.set("NODREL_DRIVES", "C=fixed:" + root_ + "/c;E=removable:" + stick_ + ";S=subst:E:\\");
    EXPECT_FALSE(platform::look_at_volume('F').readable);
    EXPECT_FALSE(platform::look_at_volume('S').readable);
}

struct PresenceCase {
    const char* path;
    platform::Presence presence;
};

class StandinPresence : public StandinTree, public ::testing::WithParamInterface<PresenceCase> {};

TEST_P(StandinPresence, TellsAbsentFromUnknown) {
    make_folder("Photos");
    make_file("Photos/a.exe");
    make_file("virus.exe", 0x2);
    EXPECT_EQ(platform::look_for_entry(GetParam().path), GetParam().presence) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Looks, StandinPresence,
    ::testing::Values(PresenceCase{"E:\\virus.exe", platform::Presence::kPresent},
                      PresenceCase{"E:\\Photos\\a.exe", platform::Presence::kPresent},
                      PresenceCase{"E:\\gone.exe", platform::Presence::kAbsent},
                      PresenceCase{"E:\\Photos\\gone.exe", platform::Presence::kAbsent},
                      PresenceCase{"E:\\NoFolder\\gone.exe", platform::Presence::kAbsent},
                      // No such drive: "path not found", as on Windows.
                      PresenceCase{"F:\\virus.exe", platform::Presence::kAbsent}));

TEST_F(StandinPresence, PulledOutStickAnswersAbsent) {
    make_file("virus.exe", 0x2);
    std::filesystem::rename(stick_, root_ + "/pulled");
    // The look alone cannot tell: only the look at the volume does.
    EXPECT_EQ(platform::look_for_entry("E:\\virus.exe"), platform::Presence::kAbsent);
    EXPECT_FALSE(platform::look_at_volume('E').readable);
}

TEST_F(StandinPresence, PathTooLongToLookAtIsUnknown) {
    const std::string path = "E:\\" + std::string(270, 'a') + ".exe";
    EXPECT_EQ(platform::look_for_entry(path), platform::Presence::kUnknown);
}

}  // namespace
}  // namespace standin_test
