#include "Platform/MachineProbe.h"

#include "Support/Fifo.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace quillmarsh;
using test::Fifo;
using test::TempFolder;

namespace {

using Places = MachineProbe::Places;

// A machine laid out under root, with its home folder in root/home.
Places placesAt(const TempFolder& root, std::map<std::string, std::string> environment = {}) {
    return Places{root.string(), (root / "home").string(), "x86_64", std::move(environment)};
}

LocalChecks::Facts factsAt(const TempFolder& root) { return MachineProbe(placesAt(root)).facts(); }

const char* const intelCpuinfo =
    "processor\t: 0\n"
    "vendor_id\t: GenuineIntel\n"
    "cpu family\t: 6\n"
    "model\t\t: 154\n"
    "model name\t: 12th Gen Intel(R) Core(TM) i7-1260P  \n"
    "stepping\t: 3\n"
    "flags\t\t: fpu vme de pse tsc msr pae mce cx8 apic sep mtrr\n"
    "\n"
    "processor\t: 1\n"
    "vendor_id\t: SomeoneElse\n"
    "model name\t: A second processor\n"
    "\n";

const char* const aarch64Cpuinfo =
    "processor\t: 0\n"
    "BogoMIPS\t: 48.00\n"
    "Features\t: fp asimd evtstrm aes pmull sha1 sha2 crc32 atomics fphp asimdhp cpuid asimdrdm\n"
    "CPU implementer\t: 0x61\n"
    "CPU architecture: 8\n"
    "CPU variant\t: 0x0\n"
    "CPU part\t: 0x000\n"
    "CPU revision\t: 0\n"
    "\n";

std::string plist(const std::map<std::string, std::string>& strings) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n"
        "<dict>\n";
    for (const auto& [key, value] : strings) text += "\t<key>" + key + "</key>\n\t<string>" + value + "</string>\n";
    return text + "</dict>\n</plist>\n";
}

std::string systemVersionPlist(const std::string& version) {
    return plist({{"BuildID", "3C5D3E8A-1F2B-11EF-9C3A-7E1F4B2C9D10"},
                  {"ProductBuildVersion", "23F79"},
                  {"ProductCopyright", "1983-2024 Apple Inc."},
                  {"ProductName", "macOS"},
                  {"ProductUserVisibleVersion", version},
                  {"ProductVersion", version},
                  {"iOSSupportVersion", "17.5"}});
}

std::string xcodeVersionPlist(const std::optional<std::string>& shortVersion) {
    std::map<std::string, std::string> strings = {{"BuildAliasOf", "IDEFrameworks"},
                                                  {"BuildVersion", "8"},
                                                  {"CFBundleVersion", "22622"},
                                                  {"ProductBuildVersion", "15F31d"},
                                                  {"ProjectName", "IDEFrameworks"},
                                                  {"SourceVersion", "22622000000000000"}};
    if (shortVersion) strings["CFBundleShortVersionString"] = *shortVersion;
    return plist(strings);
}

// A power supply as sysfs has it: the device's folder under /sys/devices and a link to it in
// /sys/class/power_supply.
void addPowerSupply(const TempFolder& root, const std::string& name, const std::string& type,
                    const std::optional<std::string>& scope) {
    const std::string device = "sys/devices/platform/" + name + "/power_supply/" + name;
    root.write(device + "/type", type + "\n");
    root.write(device + "/uevent", "POWER_SUPPLY_NAME=" + name + "\n");
    if (scope) root.write(device + "/scope", *scope + "\n");
    root.mkdir("sys/class/power_supply");
    std::filesystem::create_directory_symlink("../../devices/platform/" + name + "/power_supply/" + name,
                                              root / "sys/class/power_supply" / name);
}

} // namespace

TEST(MachineProbe, ProcessorFromCpuinfo) {
    {
        TempFolder root;
        root.write("proc/cpuinfo", intelCpuinfo);
        const auto facts = factsAt(root);
        EXPECT_EQ(facts.machine, "x86_64");
        EXPECT_EQ(facts.cpuModel, "12th Gen Intel(R) Core(TM) i7-1260P") << "the first processor's, trimmed";
        EXPECT_EQ(facts.cpuVendor, "GenuineIntel");
        EXPECT_EQ(LocalChecks::checks(facts)[0], (LocalChecks::Check{"Apple silicon", "Intel", false}));
    }
    {
        TempFolder root;
        root.write("proc/cpuinfo", aarch64Cpuinfo);
        Places places = placesAt(root);
        places.machine = "aarch64";
        const auto facts = MachineProbe(places).facts();
        EXPECT_EQ(facts.cpuModel, "");
        EXPECT_EQ(facts.cpuVendor, "");
        EXPECT_EQ(LocalChecks::checks(facts)[0], (LocalChecks::Check{"Apple silicon", "Yes", true}));
    }
    {
        TempFolder root;
        const auto facts = factsAt(root);
        EXPECT_EQ(facts.cpuModel, "") << "no cpuinfo";
        EXPECT_EQ(facts.cpuVendor, "");
    }
}

TEST(MachineProbe, DistributionFromOsRelease) {
    const struct {
        const char* name;
        std::map<std::string, std::string> files;
        std::string distribution;
    } cases[] = {
        {"quoted values",
         {{"etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                             "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\nID=debian\n"}},
         "Debian GNU/Linux 12"},
        {"no VERSION_ID",
         {{"etc/os-release", "NAME=\"Arch Linux\"\nPRETTY_NAME=\"Arch Linux\"\nID=arch\nBUILD_ID=rolling\n"}},
         "Arch Linux"},
        {"empty VERSION_ID", {{"etc/os-release", "NAME=Void\nVERSION_ID=\"\"\n"}}, "Void"},
        {"unquoted", {{"etc/os-release", "NAME=Fedora\nVERSION_ID=40\n"}}, "Fedora 40"},
        {"single quotes keep backslashes, double quotes undo them",
         {{"etc/os-release", "NAME='Odd \\\"Linux\\\"'\nVERSION_ID=\"1\\\"2\\\\3\\$4\\`5\\n6\"\n"}},
         "Odd \\\"Linux\\\" 1\"2\\3$4`5\\n6"},
        {"comments and blank lines",
         {{"etc/os-release", "# NAME=Commented\n\n   \nNAME=\"openSUSE Tumbleweed\"\n# VERSION_ID=1\nVERSION_ID=\"20240601\"\n"}},
         "openSUSE Tumbleweed 20240601"},
        {"no NAME", {{"etc/os-release", "ID=custom\nVERSION_ID=3\n"}}, "Linux 3"},
        {"the /usr/lib file when there is none in /etc",
         {{"usr/lib/os-release", "NAME=\"Ubuntu\"\nVERSION_ID=\"24.04\"\n"}},
         "Ubuntu 24.04"},
        {"/etc first",
         {{"etc/os-release", "NAME=Local\n"}, {"usr/lib/os-release", "NAME=\"Ubuntu\"\nVERSION_ID=\"24.04\"\n"}},
         "Local"},
        {"no file", {}, "Linux"},
    };
    for (const auto& c : cases) {
        TempFolder root;
        for (const auto& [relative, text] : c.files) root.write(relative, text);
        const auto facts = factsAt(root);
        EXPECT_EQ(facts.distribution, c.distribution) << c.name;
        EXPECT_EQ(facts.macOSVersion, std::nullopt) << c.name;
    }
}

TEST(MachineProbe, MacOSVersionFromTheSystemVersionFile) {
    TempFolder root;
    root.write("System/Library/CoreServices/SystemVersion.plist", systemVersionPlist("14.5"));
    root.write("etc/os-release", "NAME=Fedora\n");
    const auto facts = factsAt(root);
    EXPECT_EQ(facts.macOSVersion, "14.5");
    EXPECT_EQ(LocalChecks::checks(facts)[1], (LocalChecks::Check{"macOS", "14.5", true}));

    // Text that is not a property list is no version.
    TempFolder broken;
    broken.write("System/Library/CoreServices/SystemVersion.plist", "ProductVersion = 14.5\n");
    broken.write("etc/os-release", "NAME=Fedora\n");
    const auto brokenFacts = factsAt(broken);
    EXPECT_EQ(brokenFacts.macOSVersion, std::nullopt);
    EXPECT_EQ(brokenFacts.distribution, "Fedora");
}

TEST(MachineProbe, XcodeIsTheFirstBundleWithAVersion) {
    TempFolder root;
    // Bundles named like Xcode, with their versions; none when the bundle has no version file.
    const std::map<std::string, std::optional<std::string>> bundles = {
        {"Xcode-beta.app", "16.0"}, {"Xcode_15.app", "15.4"}, {"Xcode_14.3.1.app", "14.3.1"},
        {"Xcode-15.2.app", "15.2"}, {"Xcode_13.app", std::nullopt},
    };
    for (const auto& [name, version] : bundles) {
        if (version) root.write("Applications/" + name + "/Contents/version.plist", xcodeVersionPlist(version));
        else root.mkdir("Applications/" + name + "/Contents");
    }
    // Not Xcode bundles, whatever they hold.
    for (const char* other : {"MyXcode.app", "Xcode.app.zip", "Xcode-old"})
        root.write(std::string("Applications/") + other + "/Contents/version.plist", xcodeVersionPlist("99.0"));

    // The first in the folder's own order, not the names' sorted order.
    std::optional<std::string> expected;
    for (const auto& entry : std::filesystem::directory_iterator(root / "Applications")) {
        const auto found = bundles.find(entry.path().filename().string());
        if (found != bundles.end() && found->second) {
            expected = found->second;
            break;
        }
    }
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(factsAt(root).xcodeVersion, expected);

    // Xcode.app without a short version is passed over; with one it comes first.
    root.write("Applications/Xcode.app/Contents/version.plist", xcodeVersionPlist(std::nullopt));
    EXPECT_EQ(factsAt(root).xcodeVersion, expected);
    root.write("Applications/Xcode.app/Contents/version.plist", xcodeVersionPlist(""));
    EXPECT_EQ(factsAt(root).xcodeVersion, expected) << "an empty version is none";
    root.write("Applications/Xcode.app/Contents/version.plist", xcodeVersionPlist("15.3"));
    EXPECT_EQ(factsAt(root).xcodeVersion, "15.3");

    TempFolder empty;
    EXPECT_EQ(factsAt(empty).xcodeVersion, std::nullopt);
}

TEST(MachineProbe, PowerSuppliesTellALaptop) {
    TempFolder root;
    addPowerSupply(root, "hidpp_battery_0", "Battery", "Device");
    addPowerSupply(root, "AC", "Mains", std::nullopt);
    // An entry without a type is not a supply.
    root.mkdir("sys/class/power_supply/broken");

    MachineProbe probe(placesAt(root));
    const auto supplies = probe.powerSupplies();
    std::vector<std::string> read;
    for (const auto& supply : supplies) read.push_back(supply.type + "/" + supply.scope);
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, (std::vector<std::string>{"Battery/Device", "Mains/"})) << "trimmed; no scope file is an empty scope";
    EXPECT_FALSE(LocalChecks::isLaptop(supplies)) << "a mouse's battery and mains";

    addPowerSupply(root, "BAT0", "Battery", std::nullopt);
    EXPECT_TRUE(LocalChecks::isLaptop(probe.powerSupplies()));

    TempFolder none;
    EXPECT_TRUE(MachineProbe(placesAt(none)).powerSupplies().empty());
}

TEST(MachineProbe, GhConfigFolder) {
    const struct {
        std::map<std::string, std::string> environment;
        std::string folder;
    } cases[] = {
        {{{"GH_CONFIG_DIR", "/cfg/gh-here"}, {"XDG_CONFIG_HOME", "/xdg"}}, "/cfg/gh-here"},
        {{{"GH_CONFIG_DIR", ""}, {"XDG_CONFIG_HOME", "/xdg"}}, "/xdg/gh"},
        {{{"XDG_CONFIG_HOME", "/xdg"}}, "/xdg/gh"},
        {{{"GH_CONFIG_DIR", ""}, {"XDG_CONFIG_HOME", ""}}, "/home/ada/.config/gh"},
        {{{"HOME", "/elsewhere"}}, "/home/ada/.config/gh"},
        {{}, "/home/ada/.config/gh"},
    };
    for (const auto& c : cases) {
        std::string described;
        for (const auto& [name, value] : c.environment) described += name + "=" + value + " ";
        EXPECT_EQ(MachineProbe::ghConfigFolder(c.environment, "/home/ada"), c.folder) << described;
    }
}

TEST(MachineProbe, GhLoginFromTheHostsFile) {
    const std::string hosts =
        "github.com:\n"
        "    users:\n"
        "        ada-l:\n"
        "            oauth_token: gho_0000000000000000000000000000000000\n"
        "    git_protocol: https\n"
        "    user: ada-l\n"
        "    oauth_token: gho_0000000000000000000000000000000000\n";
    {
        TempFolder root;
        root.write("home/.config/gh/hosts.yml", hosts);
        EXPECT_EQ(MachineProbe(placesAt(root)).ghLogin(), "ada-l");
    }
    {
        TempFolder root;
        root.write("home/.config/gh/hosts.yml", hosts);
        root.write("gh-config/hosts.yml", "github.com:\n    user: grace-h\n");
        EXPECT_EQ(MachineProbe(placesAt(root, {{"GH_CONFIG_DIR", (root / "gh-config").string()}})).ghLogin(),
                  "grace-h");
    }
    {
        TempFolder root;
        EXPECT_EQ(MachineProbe(placesAt(root)).ghLogin(), std::nullopt) << "no hosts file";
    }
    {
        // Over the bound, even though the login is on the first lines.
        TempFolder root;
        std::string huge = hosts;
        huge.resize(2 * 1024 * 1024, '#');
        huge += "\n";
        root.write("home/.config/gh/hosts.yml", huge);
        EXPECT_EQ(MachineProbe(placesAt(root)).ghLogin(), std::nullopt);
        root.write("home/.config/gh/hosts.yml", huge.substr(0, MachineProbe::maxFileBytes - 1) + "\n");
        EXPECT_EQ(MachineProbe(placesAt(root)).ghLogin(), "ada-l") << "the same text within the bound";
    }
    {
        TempFolder root;
        root.mkdir("home/.config/gh");
        const Fifo fifo((root / "home/.config/gh/hosts.yml").string());
        EXPECT_EQ(MachineProbe(placesAt(root)).ghLogin(), std::nullopt);
    }
}

TEST(MachineProbe, FifosInEveryPlaceGiveNothingAndNoWait) {
    TempFolder root;
    std::vector<std::unique_ptr<Fifo>> fifos;
    const auto fifoAt = [&](const std::string& relative) {
        root.mkdir(std::filesystem::path(relative).parent_path());
        fifos.push_back(std::make_unique<Fifo>((root / relative).string()));
    };
    fifoAt("proc/cpuinfo");
    fifoAt("System/Library/CoreServices/SystemVersion.plist");
    fifoAt("etc/os-release");
    root.write("usr/lib/os-release", "NAME=\"Ubuntu\"\nVERSION_ID=\"24.04\"\n");
    fifoAt("Applications/Xcode.app/Contents/version.plist");
    fifoAt("Applications/Xcode-beta.app/Contents/version.plist");
    fifoAt("sys/class/power_supply/BAT0/type");
    root.write("sys/class/power_supply/AC/type", "Mains\n");
    fifoAt("home/.config/gh/hosts.yml");

    const MachineProbe probe(placesAt(root));
    const auto facts = probe.facts();
    EXPECT_EQ(facts.cpuModel, "");
    EXPECT_EQ(facts.cpuVendor, "");
    EXPECT_EQ(facts.macOSVersion, std::nullopt);
    EXPECT_EQ(facts.distribution, "Ubuntu 24.04") << "a FIFO in /etc is no file there";
    EXPECT_EQ(facts.xcodeVersion, std::nullopt);
    const auto supplies = probe.powerSupplies();
    ASSERT_EQ(supplies.size(), 1u);
    EXPECT_EQ(supplies[0].type, "Mains");
    EXPECT_EQ(probe.ghLogin(), std::nullopt);
}

TEST(MachineProbe, FreeSpaceOfTheHomeFolder) {
    TempFolder root;
    root.mkdir("home");
    EXPECT_TRUE(factsAt(root).freeBytes.has_value());

    TempFolder missing;
    EXPECT_EQ(factsAt(missing).freeBytes, std::nullopt) << "no home folder";
}

TEST(MachineProbe, SystemPlacesAreThisMachines) {
    const Places places = Places::system();
    EXPECT_EQ(places.root, "");
    EXPECT_FALSE(places.home.empty());
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        EXPECT_EQ(places.home, home);
    }
    utsname names {};
    ASSERT_EQ(::uname(&names), 0);
    EXPECT_EQ(places.machine, names.machine);
}
