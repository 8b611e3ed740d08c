// VMware host identifiers whose passwords hold the text's own separators and key names:
// what each reader takes from them, and that no line that prints an identifier shows any
// piece of the password.
#include "hostside_test_support.h"

#include "LogCapture.h"
#include "SecretLeakListener.h"

#include "identify/HostDevices.h"
#include "identify/HostIdentifier.h"
#include "identify/HostInitiators.h"
#include "sim/Clock.h"

#include <gtest/gtest.h>

namespace {

using hostside::Names;
using hostsim::Answer;
using hostsim::Op;

// Ends with a comma so that a password key can be appended directly. Each address is closed by its
// own bar, which is why the list yields two addresses and no empty third.
const std::string kFull = "{vcname:vc1,esxname:esx1,vmkernel:10.0.0.1|10.0.0.2|,clusterId:c7,";
const Names kAddresses{"10.0.0.1", "10.0.0.2"};

// The identifier is cut by hand into three parts, so the expected mask follows without the reader
// under test: for "Comma" the eight characters of pw1,x-9z become eight asterisks, while before
// and after stay as they are.
struct PasswordCase {
    const char *name;
    std::string before;   // the identifier up to and including the password's key
    std::string password; // everything the reader takes as the password
    std::string after;    // the closing brace, if any
    const char *vcName;
    const char *esxName;
    const char *clusterId; // "caller": the caller's value is kept
    Names addresses;

    std::string Text() const { return before + password + after; }
};

class HostIdentifierPasswords : public hostside::HostSideTest,
                                public ::testing::WithParamInterface<PasswordCase> {
  protected:
    // The secret is registered with the same two surrounding texts that the test body later treats
    // as public. Clearing the capture last keeps lines from the set-up out of the counts.
    void SetUp() override {
        hostside::BuildCluster();
        sim::AddEsxInitiator(sim::TheWorld(), "esx1", "iqn.1998-01.com.vmware:esx1",
                             sim::InitiatorProtocol::Iscsi);
        kdtest::WatchSecret(GetParam().password, {GetParam().before, GetParam().after});
        kdlog::ClearCapture();
    }

    // Every function that logs a host identifier, or a value read from one.
    void RunEveryPrinter(const std::string &text) {
        // Return values are mostly ignored in this function, because what matters is the lines
        // these calls write.
        PrintVMWareHostIdentifier(text);
        std::string esx, vc, cluster;
        Names addresses;
        getESXFromHostIdentifier(text, esx, vc, cluster, addresses);

        ManageONTAP ontap(77);
        Names initiators;
        bool isIscsi = false, loggedIn = false;
        // The two calls differ only in the last flag: true asks for the ESX host's initiators,
        // false for the machine's own. The empty array name keeps login queries out of both.
        detectHBA(initiators, isIscsi, loggedIn, "", &util, text, ontap, true);
        detectHBA(initiators, isIscsi, loggedIn, "", &util, text, ontap, false);

        Names devices;
        util.Script().Push(Op::getDeviceNames, Answer::Text("/dev/sdb"));
        getDeviceListV2(devices, &util, text, "NetApp");

        // The list passed below is empty, so the host has to be asked, and its constant failure
        // drives the look-up into the error line that prints the identifier.
        util.Script().Always(Op::getDeviceList, Answer::Fail(-1));
        std::string device;
        Names noDevices;
        EXPECT_FALSE(GetLocalDeviceforLun(device, &util, 77, noDevices, text, "svm1",
                                          "/vol/vol1/lun1", "vol1"));
    }
};

TEST_P(HostIdentifierPasswords, ReadersAgreeAndNoPieceIsLogged) {
    const PasswordCase &c = GetParam();
    const std::string text = c.Text();

    const HostIdentifierValues values = ReadHostIdentifier(text);
    ASSERT_TRUE(values.password.found);
    // The reader returns a position within the text, so the value is cut from the same string that
    // was parsed.
    EXPECT_EQ(values.password.In(text), c.password);
    EXPECT_EQ(MaskVMWareHostIdentifier(text),
              c.before + std::string(c.password.size(), '*') + c.after);

    // The start values tell the outputs apart: names and addresses are overwritten even when their
    // key is missing, as "FirstItem" shows with two empty names, while the cluster id keeps the
    // caller's value.
    std::string esx = "stale", vc = "stale", cluster = "caller";
    Names addresses{"stale"};
    getESXFromHostIdentifier(text, esx, vc, cluster, addresses);
    EXPECT_EQ(vc, c.vcName);
    EXPECT_EQ(esx, c.esxName);
    EXPECT_EQ(cluster, c.clusterId);
    EXPECT_EQ(addresses, c.addresses);

    RunEveryPrinter(text);
    // These counts prove that the printing lines were reached. Without them the leak check could
    // pass merely because nothing had been logged.
    EXPECT_EQ(1, kdtest::CountLoggedContaining("Failed to get local devices for host["));
    EXPECT_EQ(1, kdtest::CountLoggedContaining("sHostIdentifier :["));
    EXPECT_EQ(2, kdtest::CountLoggedContaining("VmWare Host Identifier ["));
    EXPECT_EQ(1, kdtest::CountLoggedContaining("HostIdentifier[{"));

    // The text around the password may appear in logs unmasked and can share pieces with it, as
    // vcname: does in "VcnameKey". It is therefore added to the public texts, so that such a
    // shared piece is not taken for a leak.
    std::vector<std::string> publicTexts = kdtest::PublicTextsOfWorld();
    publicTexts.push_back(c.before);
    publicTexts.push_back(c.after);
    // Searches for pieces and not just for the whole password, since a reader that stopped at a
    // comma or brace would leave only the tail visible.
    const kdtest::Leak leak =
        kdtest::FindLeak({c.password}, kdtest::TextsWrittenDuringTest(), publicTexts);
    EXPECT_EQ(leak.piece.size(), 0u) << "a piece of the password is written";
}

// The password runs from its key to the final closing brace, or to the end of the text if there is
// none: in "Brace" the inner braces of pw}3}x-9z belong to it and only the last one closes the
// identifier. The key is matched regardless of case. The case names become test names, so
// GoogleTest needs them unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostIdentifierPasswords,
    ::testing::Values(
        PasswordCase{"Comma", kFull + "password:", "pw1,x-9z", "}", "vc1", "esx1", "c7",
                     kAddresses},
        PasswordCase{"Colon", kFull + "password:", "pw:2:x-9z", "}", "vc1", "esx1", "c7",
                     kAddresses},
        PasswordCase{"Brace", kFull + "password:", "pw}3}x-9z", "}", "vc1", "esx1", "c7",
                     kAddresses},
        PasswordCase{"Bar", kFull + "password:", "pw|4|x-9z|", "}", "vc1", "esx1", "c7",
                     kAddresses},
        PasswordCase{"VcnameKey", kFull + "password:", "q7,vcname:evil-vc9", "}", "vc1", "esx1",
                     "c7", kAddresses},
        PasswordCase{"EsxnameKey", kFull + "password:", "q7,esxname:evil-esx9", "}", "vc1", "esx1",
                     "c7", kAddresses},
        PasswordCase{"VmkernelKey", kFull + "password:", "q7,vmkernel:10.6.6.6|10.7.7.7|", "}",
                     "vc1", "esx1", "c7", kAddresses},
        PasswordCase{"ClusterIdKey", kFull + "password:", "pw,clusterId:S3CRET", "}", "vc1", "esx1",
                     "c7", kAddresses},
        PasswordCase{"PasswordKey", kFull + "password:", "q7,password:again-9", "}", "vc1", "esx1",
                     "c7", kAddresses},
        PasswordCase{"KeyCaseAside", kFull + "PassWord:", "Up-9,x", "}", "vc1", "esx1", "c7",
                     kAddresses},
        PasswordCase{"NoClosingBrace", kFull + "password:", "open-9,clusterId:S3CRET", "", "vc1",
                     "esx1", "c7", kAddresses},
        PasswordCase{"EverythingAtOnce", kFull + "password:",
                     "a,b:c}d|e,vcname:v9,esxname:e9,vmkernel:9.9.9.9|,clusterId:x9,password:p9}z",
                     "}", "vc1", "esx1", "c7", kAddresses},
        // Whatever follows the key is password, pairs that look like the identifier's own
        // included: they are neither read nor shown.
        PasswordCase{"BeforeTheOtherPairs",
                     "{vcname:vc1,password:",
                     "Vc-Pass-1,esxname:esx7,vmkernel:10.8.0.1|,clusterId:cl-8x",
                     "}",
                     "vc1",
                     "",
                     "caller",
                     {}},
        PasswordCase{
            "FirstItem", "{password:", "P-1,vcname:vc9,esxname:esx9", "}", "", "", "caller", {}}),
    [](const ::testing::TestParamInfo<PasswordCase> &info) { return info.param.name; });

} // namespace
