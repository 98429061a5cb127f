/*
 * The tests check how networks, rules, rooms, groups and background images are written as XML
 * elements and read back against a model. The fixture purges its model around each test, and
 * read() hands a parsed element to the record together with that model, a format version and a
 * merge flag. The returned status tells whether the record is usable, should be ignored, clashes
 * with the model or has bad content. Reading does not add the record to the model, so a test first
 * puts in whatever the record is to clash with or refer to. Group tests also move groups about in
 * the model's tree.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "elementio.h"
#include "gateway.h"
#include "group.h"
#include "logcapture.h"
#include "mapbackgroundimage.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvroom.h"
#include "rvrule.h"
#include "rvzone.h"

using fwtest::parseElement;
using fwtest::writeRecord;

namespace {

// Tests rely on the root group, id 0, being present after the purge, and on nothing else being
// there.
class SiteRecords : public ::testing::Test
{
protected:
    void SetUp() override { m.purge(); }
    void TearDown() override
    {
        m.purge();
        // Objects given to deleteLater() are destroyed only when their event is delivered, and a
        // test body runs no event loop. Sending the events here keeps such objects from living on
        // into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The defaults stand for an ordinary load: version 13 without merging. The record is filled in
    // place and stays the caller's.
    template <class Record>
    RVOpenStatus read(Record& record, const QString& xml, int version = 13, bool merge = false)
    {
        fwtest::Element e = parseElement(xml);
        return record.fromDomElement(e.el, &m, version, merge);
    }

    RVModel m;
};

// ---- networks

TEST_F(SiteRecords, NetworkWritesItsComputedIdDescriptionAndGateway)
{
    // A network with nothing set still writes an id and a description. The gateway attribute is
    // left out altogether when there is no gateway, instead of holding a null uuid.
    RVNetwork empty;
    fwtest::Element e = writeRecord(empty);
    EXPECT_EQ(e.el.attribute("networkid"), "UNKNOWN");
    EXPECT_TRUE(e.el.hasAttribute("description"));
    EXPECT_FALSE(e.el.hasAttribute("gateway_uuid"));
    EXPECT_EQ(empty.panid(), 0u);
    EXPECT_EQ(empty.mHz(), 0u);

    RVNetwork z;
    // The id is not stored as text. It is split into group number, frequency index and encryption
    // flag, and nwid() and the written attribute are put together from these three, so "Z05E" must
    // come out as it went in.
    RVNetwork::groupAndFreqFromNwid("Z05E", &z.m_groupNumber, &z.m_freqIndex, &z.m_encrypted);
    z.m_gatewayUuid = QUuid::createUuid();
    z.m_description = "east wing";
    e = writeRecord(z);
    EXPECT_EQ(e.el.attribute("networkid"), "Z05E");
    EXPECT_EQ(e.el.attribute("description"), "east wing");
    EXPECT_EQ(e.el.attribute("gateway_uuid"), z.m_gatewayUuid.toString());

    RVNetwork f;
    // Only the frequency index is set. With the group number left as constructed, this gives the
    // factory default network at 2450 MHz.
    f.m_freqIndex = 7;
    EXPECT_EQ(writeRecord(f).el.attribute("networkid"), "Factory Default Network");
    EXPECT_EQ(f.mHz(), 2450u);
}

TEST_F(SiteRecords, NetworkElementsReadByTheirIdAndUse)
{
    QUuid gw;
    ASSERT_TRUE(m.createGateway(gw));
    QUuid zoneUuid;
    ASSERT_TRUE(m.createRVZone(zoneUuid));
    // A network that nothing refers to is read as IgnoreItem. This zone is what makes network A05
    // count as used in the first case.
    m.getRVZonebyUUID(zoneUuid)->m_networkId = "A05";

    // A network succeeds when a zone uses it or its gateway is in the model. B03 names a gateway
    // the model does not have, so the status is IgnoreItem and the gateway uuid is dropped. Ids
    // are brought to one form: 5 becomes A05 and A1 becomes A01, but a lower-case a05 and the
    // number 17 are refused.
    struct Case
    {
        QString xml;
        RVOpenStatus status;
        QString nwid;
        bool gateway;
    } cases[] = {
        {"<Network networkid='5'/>", kxopenstatus::Success, "A05", false},  // older bare number, used by a zone
        {"<Network networkid='0' gateway_uuid='" + gw.toString(QUuid::WithoutBraces) + "'/>", kxopenstatus::Success,
         "Factory Default Network", true},
        {"<Network networkid='B03' gateway_uuid='" + QUuid::createUuid().toString() + "'/>",
         kxopenstatus::IgnoreItem, "B03", false},
        {"<Network networkid='A1'/>", kxopenstatus::IgnoreItem, "A01", false},
        {"<Network/>", kxopenstatus::ContentError, "", false},
        {"<Network networkid=''/>", kxopenstatus::ContentError, "", false},
        {"<Network networkid='17'/>", kxopenstatus::ContentError, "", false},
        {"<Network networkid='a05'/>", kxopenstatus::ContentError, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml.toStdString());
        RVNetwork n;
        EXPECT_EQ(read(n, c.xml), c.status);
        // The fields of a record are only checked when its content was accepted. IgnoreItem is
        // among those cases: the id is filled in even though the network is not wanted.
        if (c.status == kxopenstatus::ContentError)
            continue;
        EXPECT_EQ(n.nwid(), c.nwid);
        EXPECT_EQ(n.m_gatewayUuid.isNull(), !c.gateway);
    }
}

TEST_F(SiteRecords, NetworkRoundTripKeepsEveryField)
{
    QUuid gw;
    // The gateway has to exist in the model, otherwise reading would drop its uuid and the
    // comparison below would fail.
    ASSERT_TRUE(m.createGateway(gw));
    RVNetwork n;
    RVNetwork::groupAndFreqFromNwid("H16E", &n.m_groupNumber, &n.m_freqIndex, &n.m_encrypted);
    n.m_gatewayUuid = gw;
    n.m_description = "north";
    EXPECT_EQ(n.mHz(), 2405u);
    fwtest::Element e = writeRecord(n);
    RVNetwork back;
    ASSERT_EQ(back.fromDomElement(e.el, &m, 13, false), kxopenstatus::Success);
    EXPECT_EQ(back.nwid(), "H16E");
    EXPECT_EQ(back.m_description, "north");
    EXPECT_EQ(back.m_gatewayUuid, gw);
    // Shows that the reader knows each attribute the writer produces. An attribute added to only
    // one side would be counted here.
    EXPECT_EQ(back.numUnknownAttributes(), 0);
}

// ---- rooms and rules

TEST_F(SiteRecords, RuleRoundTripAndVersionOneDelay)
{
    RVRule r;
    EXPECT_FALSE(r.m_uuid.isNull());
    EXPECT_EQ(r.m_activeLevel, 100u);
    EXPECT_EQ(r.m_inactiveLevel, 0u);
    EXPECT_EQ(r.m_delay, 30u);
    r.m_name = "Night";
    r.m_activeLevel = 80;
    r.m_inactiveLevel = 5;
    r.m_delay = 600;
    fwtest::Element e = writeRecord(r);
    EXPECT_EQ(e.el.attribute("uuid"), r.m_uuid.toString());
    EXPECT_EQ(e.el.attribute("active"), "80");
    EXPECT_EQ(e.el.attribute("inactive"), "5");
    EXPECT_EQ(e.el.attribute("delay"), "600");

    // The same element is read under two versions. Version 13 takes the delay of 600 as written,
    // while version 1 adds 30 and gives 630.
    for (auto [version, delay] : {std::pair{13, 600u}, std::pair{1, 630u}}) {
        RVRule back;
        // Written anew for each pass, so that each read starts from an element no earlier read has
        // touched.
        fwtest::Element again = writeRecord(r);
        ASSERT_EQ(back.fromDomElement(again.el, &m, version, false), kxopenstatus::Success);
        EXPECT_EQ(back.m_uuid, r.m_uuid);
        EXPECT_EQ(back.m_name, "Night");
        EXPECT_EQ(back.m_activeLevel, 80u);
        EXPECT_EQ(back.m_inactiveLevel, 5u);
        EXPECT_EQ(back.m_delay, delay);
    }
}

// The three numbers are required and must be plain digits that fit 32 bits. A missing or empty
// delay, a minus or plus sign, a letter, and 4294967296, one above the largest value, are all
// content errors.
TEST_F(SiteRecords, RuleNumbersMustBeUnsigned32Bit)
{
    for (const char* xml : {"<RVRule active='1' inactive='0'/>", "<RVRule active='-5' inactive='0' delay='30'/>",
                            "<RVRule active='4294967296' inactive='0' delay='30'/>",
                            "<RVRule active='1' inactive='x' delay='30'/>", "<RVRule active='1' inactive='0' delay=''/>",
                            "<RVRule active='+1' inactive='0' delay='30'/>"}) {
        SCOPED_TRACE(xml);
        RVRule r;
        EXPECT_EQ(read(r, xml), kxopenstatus::ContentError);
    }
    RVRule r;
    EXPECT_EQ(read(r, "<RVRule active='4294967295' inactive='0' delay='30'/>"), kxopenstatus::Success);
    EXPECT_EQ(r.m_activeLevel, 4294967295u);
    // A new rule starts with a uuid of its own, but reading an element without one replaces it
    // with the null uuid instead of keeping the generated one.
    EXPECT_TRUE(r.m_uuid.isNull());
}

TEST_F(SiteRecords, RoomClashesAndNames)
{
    QUuid lobbyUuid;
    ASSERT_TRUE(m.createRVRoom(lobbyUuid));
    // Lower case on purpose: names clash regardless of case, so the incoming "Lobby" is renamed to
    // "Lobby #2".
    m.getRVRoombyUUID(lobbyUuid)->m_name = "lobby";

    RVRoom fresh;
    fresh.m_name = "Lobby";
    fresh.m_description = "ground floor";
    fwtest::Element e = writeRecord(fresh);
    EXPECT_EQ(e.el.attribute("uuid"), fresh.m_uuid.toString());

    RVRoom back;
    ASSERT_EQ(back.fromDomElement(e.el, &m, 13, false), kxopenstatus::Success);
    EXPECT_EQ(back.m_uuid, fresh.m_uuid);
    EXPECT_EQ(back.m_name, "Lobby #2");
    EXPECT_EQ(back.m_description, "ground floor");

    fwtest::LogCapture log(100);
    // A uuid that is already in the model is a conflict when not merging, even though the name
    // differs. Names are made unique, uuids are not.
    RVRoom clash;
    EXPECT_EQ(read(clash, "<RVRoom uuid='" + lobbyUuid.toString() + "' name='x'/>"), kxopenstatus::MergeConflict);
    EXPECT_EQ(log.matching("Item already exists").size(), 1);

    // Rooms without a uuid: the first reads with the null uuid, a second then clashes.
    auto* first = new RVRoom();
    ASSERT_EQ(read(*first, "<RVRoom name='a'/>"), kxopenstatus::Success);
    EXPECT_TRUE(first->m_uuid.isNull());
    // Added by hand because reading leaves the model unchanged. From here on the model holds a
    // room with the null uuid, which is treated like any other uuid and clashes with the next one.
    m.m_rooms.append(first);
    RVRoom second;
    EXPECT_EQ(read(second, "<RVRoom name='b'/>"), kxopenstatus::MergeConflict);
}

// ---- groups

TEST_F(SiteRecords, GroupIdsAreFourUpperCaseHexDigits)
{
    // Ids are read as hexadecimal and written as four upper-case digits: 1f is 31 and is written
    // 001F. Of 10001, which is 65537, the low 16 bits remain, so the id is 1.
    Group fresh;
    fwtest::Element e = writeRecord(fresh);
    EXPECT_EQ(e.el.attribute("id"), "0000");
    EXPECT_EQ(e.el.attribute("parent_id"), "0000");
    EXPECT_EQ(e.el.attribute("name"), "");

    struct Case
    {
        const char* xml;
        RVOpenStatus status;
        quint16 id;
        // A null pointer marks the cases that end with their status. The group's id is not looked
        // at after a content error.
        const char* written;
    } cases[] = {
        {"<Group id='1f' parent_id='0' name='A'/>", kxopenstatus::Success, 31, "001F"},
        {"<Group id='10001' parent_id='0' name='B'/>", kxopenstatus::Success, 1, "0001"},
        {"<Group id='0000' parent_id='0000'/>", kxopenstatus::MergeExists, 0, "0000"},  // the root is in the model
        {"<Group id='12' parent_id='0012' name='C'/>", kxopenstatus::ContentError, 0, nullptr},
        {"<Group id='12' name='C'/>", kxopenstatus::ContentError, 0, nullptr},
        {"<Group id='zz' parent_id='0'/>", kxopenstatus::ContentError, 0, nullptr},
        {"<Group id='5' parent_id='0' name='ROOT'/>", kxopenstatus::ContentError, 0, nullptr},
    };
    // The last case needs a root with this name: "ROOT" is refused because it equals "root" apart
    // from case.
    m.getGroupByID(0)->m_name = "root";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        Group g;
        EXPECT_EQ(read(g, c.xml), c.status);
        if (!c.written)
            continue;
        EXPECT_EQ(g.m_id, c.id);
        EXPECT_EQ(writeRecord(g).el.attribute("id"), c.written);
    }
}

// The name is decisive before the id. Id 3 with a new name exists already, but id 3 with the same
// name in other letters is a content error, as is that name under id 4. The last group would sit
// below Office and not beside it, so names must be unique in the whole tree.
TEST_F(SiteRecords, GroupReadAgainstTheModelsGroups)
{
    ASSERT_TRUE(m.createGroup(3, "Office"));
    Group other;
    EXPECT_EQ(read(other, "<Group id='3' parent_id='0' name='Annex'/>"), kxopenstatus::MergeExists);
    Group same;
    EXPECT_EQ(read(same, "<Group id='3' parent_id='0' name='OFFICE'/>"), kxopenstatus::ContentError);
    Group again;
    EXPECT_EQ(read(again, "<Group id='4' parent_id='3' name='office'/>"), kxopenstatus::ContentError);
}

TEST_F(SiteRecords, SetParentIdKeepsTheTreeATree)
{
    ASSERT_TRUE(m.createGroup(1, "A"));
    ASSERT_TRUE(m.createGroup(2, "B"));
    ASSERT_TRUE(m.createGroup(3, "C"));
    Group* a = m.getGroupByID(1);
    Group* b = m.getGroupByID(2);
    Group* c = m.getGroupByID(3);
    // Builds the chain root, 1, 2, 3. Group 3 is thus a descendant of group 1 through group 2,
    // which the refused move below needs.
    ASSERT_TRUE(b->setParentID(&m, 1));
    ASSERT_TRUE(c->setParentID(&m, 2));

    // Attached before the refused moves, so the count of 0 proves that none of them announced a
    // change.
    QSignalSpy spy(a, &Group::sigParentChanged);
    EXPECT_FALSE(a->setParentID(&m, 1));  // itself
    EXPECT_FALSE(a->setParentID(&m, 3));  // a descendant
    EXPECT_EQ(a->m_parentId, 0);
    {
        fwtest::LogCapture log(1);
        EXPECT_FALSE(a->setParentID(&m, 77));
        EXPECT_EQ(log.matching("Could not setParentID; bad ID for new parent:").size(), 1);
    }
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(c->setParentID(&m, 0));
    // Created after the move to the root, so it counts only the following move to group 1.
    QSignalSpy cspy(c, &Group::sigParentChanged);
    EXPECT_TRUE(c->setParentID(&m, 1));
    EXPECT_EQ(cspy.count(), 1);
}

// Checking for a descendant means following the parents of the new parent upwards. That walk has
// to end even when the chain is circular or leads to a group that does not exist, and the move is
// then refused with one log line each.
TEST_F(SiteRecords, SetParentIdEndsOnBrokenChains)
{
    ASSERT_TRUE(m.createGroup(1, "A"));
    ASSERT_TRUE(m.createGroup(2, "B"));
    ASSERT_TRUE(m.createGroup(3, "C"));
    ASSERT_TRUE(m.createGroup(4, "D"));
    // A loop of 1 and 2 that never reaches the root, as a map file can hold.
    m.getGroupByID(1)->m_parentId = 2;
    m.getGroupByID(2)->m_parentId = 1;
    // 4 hangs under a group that is not there.
    m.getGroupByID(4)->m_parentId = 9;
    Group* c = m.getGroupByID(3);
    fwtest::LogCapture log(1);
    EXPECT_FALSE(c->setParentID(&m, 1));
    EXPECT_FALSE(c->setParentID(&m, 4));
    EXPECT_EQ(c->m_parentId, 0);
    EXPECT_EQ(log.lines().size(), 2);
}

// ---- background images

TEST_F(SiteRecords, BackgroundImageWrittenForms)
{
    // An image without data is written as a placeholder with just id, name and bounds. Scale,
    // size, type and encoding appear only when there is data.
    MapBackgroundImage placeholder(5);
    placeholder.m_mapBounds = QRectF(-12.5, 0, 1000, 0.1);
    fwtest::Element e = writeRecord(placeholder);
    EXPECT_EQ(e.el.attributes().count(), 3);
    EXPECT_EQ(e.el.attribute("id"), "5");
    EXPECT_EQ(e.el.attribute("name"), "");
    EXPECT_EQ(e.el.attribute("mapbounds"), "-12.5,0,1000,0.1");
    EXPECT_TRUE(e.el.text().isEmpty());

    MapBackgroundImage pic(1);
    pic.m_data = "aGVsbG8=";
    // Numbers carry six significant digits and switch to exponents when very large or small:
    // 1234567 becomes 1.23457e+06 and 0.00001 becomes 1e-05.
    pic.m_mapBounds = QRectF(0, 0, 1234567, 0.00001);
    e = writeRecord(pic);
    EXPECT_EQ(e.el.attribute("mapbounds"), "0,0,1.23457e+06,1e-05");
    EXPECT_EQ(e.el.attribute("scale"), "1");
    EXPECT_EQ(e.el.attribute("opacity"), "1");
    EXPECT_EQ(e.el.attribute("size"), "0,0");
    EXPECT_EQ(e.el.attribute("cliprect"), "0,0,0,0");
    EXPECT_EQ(e.el.attribute("encoding"), "base64");
    EXPECT_EQ(e.el.attribute("mimetype"), "unknown");
    EXPECT_EQ(e.el.text(), "aGVsbG8=");
}

TEST_F(SiteRecords, BackgroundImageRoundTrip)
{
    MapBackgroundImage pic(42);
    pic.m_data = "aGVsbG8=";
    pic.m_name = "floor 1";
    pic.m_mimeType = "image/png";
    pic.m_scale = 0.1;
    pic.m_opacity = 0.75;
    pic.m_size = QSize(800, 600);
    pic.m_clipRect = QRectF(10, 20, 780, 560);
    pic.m_mapBounds = QRectF(-5, -5, 810, 610);
    fwtest::Element e = writeRecord(pic);

    // Constructed with another id, so that finding 42 afterwards proves the id came from the
    // element.
    MapBackgroundImage back(1);
    ASSERT_EQ(back.fromDomElement(e.el, &m, 13, false), kxopenstatus::Success);
    EXPECT_EQ(back.m_id, 42u);
    EXPECT_EQ(back.m_data, pic.m_data);
    EXPECT_EQ(back.m_name, pic.m_name);
    EXPECT_EQ(back.m_mimeType, pic.m_mimeType);
    // The scale passes through a float when read, so 0.1 comes back as the double nearest to 0.1f.
    // The opacity of 0.75 is exact in binary and would not show such a step.
    EXPECT_EQ(back.m_scale, double(0.1f));
    EXPECT_EQ(back.m_opacity, 0.75);
    EXPECT_EQ(back.m_size, pic.m_size);
    EXPECT_EQ(back.m_clipRect, pic.m_clipRect);
    EXPECT_EQ(back.m_mapBounds, pic.m_mapBounds);
    // Written again, the data is the element's text once.
    EXPECT_EQ(writeRecord(back).el.text(), "aGVsbG8=");
}

// Bounds and clip rectangle need four numbers, a size needs two, and the id must not be negative.
// The type must be one of the accepted ones in exact letter case, while the encoding is not
// checked, so the tiff with "hex" succeeds.
TEST_F(SiteRecords, BackgroundImageReadRules)
{
    struct Case
    {
        const char* xml;
        RVOpenStatus status;
    } cases[] = {
        {"<MapBackgroundImage mapbounds='0,0,100'/>", kxopenstatus::ContentError},
        {"<MapBackgroundImage mapbounds='0,0,100,'/>", kxopenstatus::ContentError},
        {"<MapBackgroundImage size='800'/>", kxopenstatus::ContentError},
        {"<MapBackgroundImage cliprect='1,2,3,x'/>", kxopenstatus::ContentError},
        {"<MapBackgroundImage scale='big'/>", kxopenstatus::ContentError},
        {"<MapBackgroundImage id='-1'/>", kxopenstatus::ContentError},
        {"<MapBackgroundImage mimetype='image/gif'/>", kxopenstatus::ContentError},
        {"<MapBackgroundImage mimetype='IMAGE/PNG'/>", kxopenstatus::ContentError},
        {"<MapBackgroundImage mimetype='image/tiff' encoding='hex'/>", kxopenstatus::Success},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        MapBackgroundImage img(9);
        EXPECT_EQ(read(img, c.xml), c.status);
    }

    MapBackgroundImage sized(9);
    // Sizes are cut to whole pixels, not rounded: 800.9 gives 800. Without bounds in the element,
    // the bounds become the image's size placed at the origin.
    ASSERT_EQ(read(sized, "<MapBackgroundImage size='800.9,600'/>"), kxopenstatus::Success);
    EXPECT_EQ(sized.m_size, QSize(800, 600));
    EXPECT_EQ(sized.m_mapBounds, QRectF(0, 0, 800, 600));

    MapBackgroundImage bare(9);
    ASSERT_EQ(read(bare, "<MapBackgroundImage>ZGF0YQ==</MapBackgroundImage>"), kxopenstatus::Success);
    // Without an id attribute, the id from the constructor stays.
    EXPECT_EQ(bare.m_id, 9u);
    EXPECT_EQ(bare.m_mimeType, "unknown");
    EXPECT_EQ(bare.m_data, "ZGF0YQ==");

    // The conflict is found by the id in the element, 7, and not by the id the new image was
    // constructed with.
    m.m_backgroundImages.append(new MapBackgroundImage(7));
    MapBackgroundImage clash(1);
    EXPECT_EQ(read(clash, "<MapBackgroundImage id='7'/>"), kxopenstatus::MergeConflict);
}

}  // namespace
