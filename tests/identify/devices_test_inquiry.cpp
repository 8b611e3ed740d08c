// The readers of the standard INQUIRY data and of the array's vendor-command reply. Replies
// are built to their exact size, so that a read past the end shows under AddressSanitizer.
#include "identify/FileServerInquiry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

// A vendor-command reply: descriptors appended in order, T set to the end unless overridden.
class Reply {
  public:
    // Eight header bytes come before the first descriptor. Build writes T into the first four; the
    // other four stay zero.
    Reply() : bytes_(8, 0) {}

    // A descriptor whose text (NUL-terminated unless terminated is false) sits at textOffset.
    Reply &Add(unsigned char type, std::size_t textOffset, const std::string &text,
               bool terminated = true, int length = -1) {
        // An offset and not a pointer, because the growth below may move the buffer. The text must
        // start at 4 or later, or the length bytes written afterwards would overwrite it.
        const std::size_t at = bytes_.size();
        bytes_.resize(at + textOffset, 'F'); // filler before the text, never a NUL
        bytes_[at] = type;
        bytes_[at + 1] = 0;
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        if (terminated)
            bytes_.push_back(0);
        // A negative length means the true size, so Host("h") gives 4 + 1 + 1 = 6. Other values
        // are written as given, to build descriptors that lie about their size. The two bytes go
        // high byte first: 4000 is stored as 0x0F, 0xA0.
        const std::size_t size = length < 0 ? bytes_.size() - at : static_cast<std::size_t>(length);
        bytes_[at + 2] = static_cast<unsigned char>(size >> 8);
        bytes_[at + 3] = static_cast<unsigned char>(size);
        return *this;
    }
    Reply &Host(const std::string &name) { return Add(0x00, 4, name); }
    Reply &Path(const std::string &path) { return Add(0x10, 4, path); }
    // The two modes use the same descriptor type and differ only in where the name starts, so the
    // reader has to be told the mode.
    Reply &Volume(const std::string &name, bool cluster) {
        return cluster ? Add(0x11, 20, name) : Add(0x11, 8, name);
    }
    Reply &Total(std::uint32_t total) {
        total_ = total;
        hasTotal_ = true;
        return *this;
    }
    // Pads the reply with zeros to size bytes.
    Reply &PadTo(std::size_t size) {
        // Needs Total as well if the padding is to lie outside T's normal meaning; otherwise Build
        // counts the zeros as part of the reply.
        bytes_.resize(size, 0);
        return *this;
    }
    Bytes Build() const {
        Bytes bytes = bytes_;
        // T counts from the start of the reply, header included, and is stored high byte first: 28
        // becomes 0, 0, 0, 0x1C.
        const std::uint32_t total = hasTotal_ ? total_ : static_cast<std::uint32_t>(bytes.size());
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<unsigned char>(total >> (8 * (3 - i)));
        return bytes;
    }

  private:
    Bytes bytes_;
    std::uint32_t total_ = 0;
    bool hasTotal_ = false;
};

struct ReplyCase {
    const char *name;
    Bytes reply;
    // How the reader is told to read, not how the reply was built: one row reads a cluster reply
    // at the other mode's offset.
    bool cluster;
    // True only if host, path and volume were all found. Values read before the walk ended are
    // kept even when this is false.
    bool complete;
    const char *host;
    const char *path;
    const char *volume;
};

class VendorReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(VendorReply, ReadsTheDescriptorsWithinTheReply) {
    const ReplyCase &c = GetParam();
    VendorInquiryInfo info;
    // A value left from an earlier use must not survive, not even when the reply is too short to
    // be read.
    info.hostName = "stale";
    EXPECT_EQ(ReadVendorInquiry(c.reply.data(), c.reply.size(), c.cluster, info), c.complete);
    EXPECT_EQ(info.hostName, c.host);
    EXPECT_EQ(info.lunPath, c.path);
    EXPECT_EQ(info.volume, c.volume);
}

// A cluster reply's volume descriptor: an id at +4..+19 that reads as text from +8.
Reply ClusterReply() {
    // The sixteen characters of the id fill +4 to +19, so "vol1" starts at 4 + 16 = 20. Read at
    // +8, the text lacks the first four characters and becomes "456789abcdefvol1".
    return Reply().Host("svm1").Path("/vol/vol1/lun1").Add(0x11, 4, "0123456789abcdefvol1");
}

// In "T_ends_before_the_volume", 8 + 7 + 13 is the header, Host("hh") and Path("/vol/v/l"), so the
// walk ends exactly where the volume begins. A length of zero drops its own descriptor and stops,
// since the walk could not advance. A length past the reply still yields its text but ends the
// walk. T is read as signed: 0xffffffff is negative and nothing is read.
std::vector<ReplyCase> ReplyCases() {
    return {
        {"seven_mode", Reply().Host("fas1").Path("/vol/vol1/lun0").Volume("vol1", false).Build(),
         false, true, "fas1", "/vol/vol1/lun0", "vol1"},
        {"cluster_reads_volume_at_20", ClusterReply().Build(), true, true, "svm1", "/vol/vol1/lun1",
         "vol1"},
        {"seven_mode_offset_on_cluster_reply", ClusterReply().Build(), false, true, "svm1",
         "/vol/vol1/lun1", "456789abcdefvol1"},
        {"any_order", Reply().Volume("v", false).Path("/vol/v/l").Host("h").Build(), false, true,
         "h", "/vol/v/l", "v"},
        {"no_descriptors_T_8",
         Reply().Host("h").Path("/vol/v/l").Volume("v", false).Total(8).Build(), false, false, "",
         "", ""},
        {"volume_missing", Reply().Host("h").Path("/vol/v/l").Build(), false, false, "h",
         "/vol/v/l", ""},
        {"T_ends_before_the_volume",
         Reply().Host("hh").Path("/vol/v/l").Volume("v", false).Total(8 + 7 + 13).Build(), false,
         false, "hh", "/vol/v/l", ""},
        {"unknown_type_passed_over",
         Reply().Host("h").Add(0x7f, 4, "junk").Path("/vol/v/l").Volume("v", false).Build(), false,
         true, "h", "/vol/v/l", "v"},
        {"later_duplicate_wins",
         Reply().Host("h").Path("/vol/a/l").Path("/vol/b/l").Volume("b", false).Build(), false,
         true, "h", "/vol/b/l", "b"},
        {"length_zero_ends_the_walk",
         Reply().Host("h").Add(0x10, 4, "/vol/v/l", true, 0).Volume("v", false).Build(), false,
         false, "h", "", ""},
        {"length_past_the_reply",
         Reply().Host("h").Add(0x10, 4, "/vol/v/l", true, 4000).Volume("v", false).Build(), false,
         false, "h", "/vol/v/l", ""},
        {"T_past_the_reply_stops_at_its_end",
         Reply().Host("h").Path("/vol/v/l").Total(0x7fffffff).Build(), false, false, "h",
         "/vol/v/l", ""},
        {"T_past_the_reply_over_zero_padding",
         Reply().Host("h").Path("/vol/v/l").Total(0x7fffffff).PadTo(4096).Build(), false, false,
         "h", "/vol/v/l", ""},
        {"negative_T",
         Reply().Host("h").Path("/vol/v/l").Volume("v", false).Total(0xffffffff).Build(), false,
         false, "", "", ""},
        {"text_without_NUL_ends_at_the_reply",
         Reply().Host("h").Path("/vol/v/l").Add(0x11, 8, "volume-without-nul", false).Build(),
         false, true, "h", "/vol/v/l", "volume-without-nul"},
        {"volume_offset_past_the_reply",
         Reply().Host("h").Path("/vol/v/l").Add(0x11, 4, "", false).Build(), true, false, "h",
         "/vol/v/l", ""},
        {"header_cut_by_the_reply_end",
         [] {
             Bytes bytes = Reply().Host("h").Path("/vol/v/l").Build();
             bytes.push_back(0x11); // a descriptor header of one byte
             return bytes;
         }(),
         false, false, "h", "/vol/v/l", ""},
        {"shorter_than_the_header", Bytes{0, 0, 0, 8}, false, false, "", "", ""},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, VendorReply, ::testing::ValuesIn(ReplyCases()),
                         [](const ::testing::TestParamInfo<ReplyCase> &info) {
                             return std::string(info.param.name);
                         });

Bytes Inquiry(const std::string &vendor, const std::string &product, const std::string &serial) {
    Bytes data(96, 0);
    auto put = [&](std::size_t at, const std::string &text, std::size_t width) {
        // Text shorter than its field is filled with spaces and longer text is cut, so a field
        // never runs into the next one.
        for (std::size_t i = 0; i < width; ++i)
            data[at + i] = static_cast<unsigned char>(i < text.size() ? text[i] : ' ');
    };
    put(8, vendor, 8);
    put(16, product, 16);
    put(36, serial, 12);
    return data;
}

TEST(StandardInquiry, TellsNetAppLunsAndTheirMode) {
    Bytes cluster = Inquiry("NETAPP", "LUN C-Mode", "800S4SAzXSZJ");
    StandardInquiryInfo info = ReadStandardInquiry(cluster.data(), cluster.size());
    EXPECT_TRUE(info.netapp);
    EXPECT_TRUE(info.clusterMode);
    // The padding is kept, so code that compares the vendor must allow for the two trailing
    // spaces.
    EXPECT_EQ(info.vendor, "NETAPP  ");
    EXPECT_EQ(info.serial, "800S4SAzXSZJ");

    // The vendor is the same as above; the product text "LUN" without "C-Mode" is what makes the
    // difference.
    Bytes sevenMode = Inquiry("NETAPP", "LUN", "abcdefghijkl");
    info = ReadStandardInquiry(sevenMode.data(), sevenMode.size());
    EXPECT_TRUE(info.netapp);
    EXPECT_FALSE(info.clusterMode);

    Bytes foreign = Inquiry("ATA", "Samsung SSD", "S1");
    info = ReadStandardInquiry(foreign.data(), foreign.size());
    EXPECT_FALSE(info.netapp);
    EXPECT_EQ(info.vendor, "ATA     ");
}

TEST(StandardInquiry, ShortDataReadsNoFurther) {
    Bytes data = Inquiry("NETAPP", "LUN C-Mode", "800S4SAzXSZJ");
    // Forty bytes hold the product field whole but only bytes 36 to 39 of the serial, which gives
    // "800S".
    data.resize(40);
    const StandardInquiryInfo info = ReadStandardInquiry(data.data(), data.size());
    EXPECT_TRUE(info.clusterMode);
    EXPECT_EQ(info.serial, "800S");
    // Only four of the vendor's eight bytes are left, "NETA", which must not pass as a match.
    data.resize(12);
    EXPECT_FALSE(ReadStandardInquiry(data.data(), data.size()).netapp);
}

TEST(StandardInquiry, EmptyVendorFieldIsNotLogged) {
    const Bytes zeros(96, 0);
    const StandardInquiryInfo info = ReadStandardInquiry(zeros.data(), zeros.size());
    // A field of zeros reads as an empty text and not as eight NUL characters.
    EXPECT_EQ(info.vendor, "");
    EXPECT_FALSE(info.netapp);
}

} // namespace
