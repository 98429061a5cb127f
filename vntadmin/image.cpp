/*
 * Lists, creates, deletes and saves background images, and uploads the one embedded in a map. The
 * command actions check their arguments, call connect() and then work through backendClient; image
 * data travels as base64 text inside the image record. Both the create command and the map import
 * end in createImage, which either patches the image an area already has or posts a new one and
 * then links the area to it. An area points to its image by BackgroundImageID, and there is no
 * pointer back, so finding an image's area means searching.
 */
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

#include <jpeglib.h>
#include <png.h>
#include <openssl/evp.h>

#include "clients.h"
#include "commandtable.h"
#include "families.h"
#include "log.h"
#include "mapmodel.h"
#include "sitestructure.h"

namespace vntadmin {

namespace {

struct Size
{
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// mgr has to stay the first member: libjpeg only knows the address of mgr, and jpegFail casts that
// address back to the whole struct.
struct JpegError
{
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};

// Takes the place of libjpeg's default handler, which ends the process. The library expects this
// function not to return, so it stores the message and jumps back into jpegSize.
void jpegFail(j_common_ptr cinfo)
{
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->jump, 1);
}

// The picture's size as the decoder reads it from its headers.
std::expected<Size, std::string> jpegSize(const std::string& data)
{
    // Zeroed so that the error branch can destroy it even when creation itself fails.
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    // jpeg_std_error fills in the whole handler table, so the own error_exit has to be set after
    // it, not before.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    // Set before the first call that can fail. setjmp returns 0 here and execution goes on below;
    // after a longjmp from jpegFail it returns 1 and the branch cleans up and reports the stored
    // message.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return std::unexpected(std::string("image: ") + err.message);
    }
    jpeg_create_decompress(&cinfo);
    // The decoder reads straight from data without copying it, so the string must outlive cinfo.
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
    // Stops after the headers, so no pixels are decoded. TRUE makes a stream that has tables but
    // no picture an error.
    jpeg_read_header(&cinfo, TRUE);
    const Size size{cinfo.image_width, cinfo.image_height};
    jpeg_destroy_decompress(&cinfo);
    return size;
}

std::expected<Size, std::string> pngSize(const std::string& data)
{
    // The simplified libpng interface reports failure by its return value and a message in the
    // struct, so no jump handling is needed as with JPEG. The version must be filled in before the
    // first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
        // Copied out before the struct is released.
        const std::string why = image.message;
        png_image_free(&image);
        return std::unexpected("png: " + why);
    }
    const Size size{image.width, image.height};
    png_image_free(&image);
    return size;
}

std::string base64(const std::string& data)
{
    // Four characters for each started group of three bytes: 4 bytes give 4 * ((4 + 2) / 3) = 8
    // characters.
    std::string out(4 * ((data.size() + 2) / 3), '\0');
    // EVP_EncodeBlock also writes a closing zero byte, which falls on the string's own terminator.
    // The returned count leaves it out.
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// A strict decoder: line breaks, blanks and missing padding are errors. "TWE=" has the values 19,
// 22 and 4, giving 19 * 4 + 1 = 77 and 6 * 16 + 1 = 97, which is "Ma".
std::expected<std::string, std::string> unbase64(const std::string& text)
{
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The offset reported is the start of the incomplete group: 10 characters give 10 / 4 * 4 = 8.
    if (text.size() % 4 != 0)
        return std::unexpected("illegal base64 data at input byte " + std::to_string(text.size() / 4 * 4));
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        for (int k = 0; k < 4; ++k) {
            const char ch = text[i + static_cast<size_t>(k)];
            const bool last = i + 4 == text.size();
            // Padding counts only in the last group, as its fourth character or as its third and
            // fourth together: "TQ==" and "TWE=" pass, "TQ=A" does not. The value -1 marks a
            // padded place.
            if (ch == '=' && last && k >= 2 && (k == 3 || text[i + 3] == '=')) {
                v[k] = -1;
                continue;
            }
            // "=" is not in the alphabet, so a misplaced one ends up here as an illegal character.
            const size_t p = kAlphabet.find(ch);
            if (p == std::string::npos || (k == 3 && v[2] == -1))
                return std::unexpected("illegal base64 data at input byte " + std::to_string(i + static_cast<size_t>(k)));
            v[k] = static_cast<int>(p);
        }
        // Four 6-bit values make three bytes. The first byte is always there; the next two are
        // left out where their value is the -1 of padding.
        out += static_cast<char>((v[0] << 2) | (v[1] >> 4));
        if (v[2] >= 0)
            out += static_cast<char>(((v[1] & 15) << 4) | (v[2] >> 2));
        if (v[3] >= 0)
            out += static_cast<char>(((v[2] & 3) << 6) | v[3]);
    }
    return out;
}

// stod stops quietly at the first character it cannot use, so the count of used characters is
// compared with the length: "1.5x" uses 3 of 4 and fails. Empty and out-of-range text make stod
// throw and end in the same error message.
std::expected<double, std::string> parseFloat(const std::string& text)
{
    size_t used = 0;
    try {
        const double v = std::stod(text, &used);
        if (used == text.size())
            return v;
    } catch (const std::exception&) {
    }
    return std::unexpected("strconv.ParseFloat: parsing " + quote(text) + ": invalid syntax");
}

std::expected<std::int32_t, std::string> parseInt32(const std::string& text)
{
    // stoll would skip leading blanks, so they are refused first: the " 600" left from splitting
    // "800, 600" is invalid.
    if (text.empty() || text.find_first_of(" \t\n") != std::string::npos)
        return std::unexpected("invalid");
    size_t used = 0;
    try {
        const long long v = std::stoll(text, &used, 10);
        // Checked in the wider type before the cast, so 2147483648 is refused instead of wrapping
        // to a negative number.
        if (used == text.size() && v >= INT32_MIN && v <= INT32_MAX)
            return static_cast<std::int32_t>(v);
    } catch (const std::exception&) {
    }
    return std::unexpected("invalid");
}

// Reads errno, so it must be called directly after the failed system call.
std::string systemError(const std::string& op, const std::string& path)
{
    return op + " " + path + ": " + std::strerror(errno);
}

ActionResult imageListAction(Context&)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto images = getImages({});
    if (!images)
        return exitError(images.error());
    log.info("\nImages:");
    listImageHeader();
    // Each row does its own site and area lookup through listImage, so a long list costs many
    // requests.
    for (const auto& img : *images)
        listImage(img);
    return {};
}

ActionResult createImageAction(Context& c)
{
    const std::string area = c.String("area_id");
    const std::string file = c.String("file");
    if (area.empty())
        return exitError(red("Error: You must specify an area_id for the image"));
    if (file.empty())
        return exitError(red("Error: You must specify a filepath for the image"));
    // Defaults in the order of the flags array, which is also the order of createImage's last four
    // parameters; all three must change together. An absent flag keeps the default, while an
    // explicit "0" is stored as 0.
    double numbers[4] = {1, 1, 0, 0};
    const char* flags[4] = {"xscale", "yscale", "xoffset", "yoffset"};
    for (int i = 0; i < 4; ++i) {
        const std::string text = c.String(flags[i]);
        if (text.empty())
            continue;
        auto v = parseFloat(text);
        if (!v) {
            log.error(red(strf("Error: strconv.ParseFloat of %s failed: %s", quote(text).c_str(), v.error().c_str())));
            return plainError(v.error());
        }
        numbers[i] = *v;
    }
    // The whole file, read before the login: a folder, pipe or device is refused at once.
    auto content = readFile(file);
    if (!content) {
        if (content.error().starts_with("open "))
            return plainError(content.error());
        return exitError(content.error());
    }
    const std::string& data = *content;
    if (data.empty())
        return exitError("EOF");
    // Past the end it gives 0, which equals none of the bytes compared below, so a file too short
    // for the signature simply does not match. The cast to unsigned char matters because a signed
    // char would never equal 0xFF.
    const auto head = [&](size_t i) { return i < data.size() ? static_cast<unsigned char>(data[i]) : 0u; };
    // The type comes from the first bytes, not from the file name: JPEG data in a file named
    // "plan.png" is uploaded as image/jpeg.
    std::string mediaType;
    if (head(0) == 0xFF && head(1) == 0xD8)
        mediaType = "image/jpeg";
    else if (head(0) == 0x89 && head(1) == 'P' && head(2) == 'N' && head(3) == 'G')
        mediaType = "image/png";
    else
        return exitError(red("Error: File header does not match JPEG or PNG"));
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    // Reads the dimensions from the data and catches a file with a good signature but a broken
    // header before anything is written to the backend.
    auto size = mediaType == "image/jpeg" ? jpegSize(data) : pngSize(data);
    if (!size)
        return exitError(size.error());
    auto img = createImage(mediaType, c.String("name"), area, base64(data), size->width, size->height, numbers[0],
                           numbers[1], numbers[2], numbers[3]);
    // A user who declines the patch question in createImage also gets here without an error, so
    // the command then ends normally.
    if (!img)
        return exitError(img.error());
    return {};
}

ActionResult deleteImageAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    // Read first so that the question can show the image's name, and so that an unknown identifier
    // fails before the user is asked.
    auto img = getImage(c.Arg(0));
    if (!img)
        return exitError(img.error());
    // If input ends at this question, userConfirm throws and nothing is deleted.
    if (!userConfirm(strf("Are you sure you want to delete image [%s] %s  (y/n)? ", img->ID.String().c_str(),
                          quote(img->Name).c_str()))) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = deleteItemByID("images/" + img->ID.String()); !ok)
        return exitError(ok.error());
    log.info(strf("Deleted Image [%s] %s", img->ID.String().c_str(), quote(img->Name).c_str()));
    return {};
}

ActionResult saveImageAction(Context& c)
{
    std::string path = c.String("file");
    if (path.empty())
        return exitError(red("Error: You must specify a filepath specifying where to save the image"));
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto img = getImage(c.Arg(0));
    if (!img)
        return exitError(img.error());
    // Only the two image types: a backend value never becomes part of the path otherwise.
    const std::string& type = img->MediaType;
    if (type != "image/jpeg" && type != "image/png")
        return exitError(red("Error: image.MediaType " + quote(type) + " is neither image/jpeg nor image/png"));
    // Compared without a dot and with case: for a PNG image, "map" becomes "map.png" and "map.PNG"
    // becomes "map.PNG.png".
    const bool jpegName = path.ends_with("jpg") || path.ends_with("jpeg");
    const bool pngName = path.ends_with("png");
    if ((jpegName && type != "image/jpeg") || (pngName && type != "image/png"))
        return exitError(strf("Error: Suffix of requested file path (%s) does not match image.MediaType (%s)",
                              path.c_str(), type.c_str()));
    if (!jpegName && !pngName)
        path += type == "image/png" ? ".png" : ".jpeg";
    // Decoded before the file is opened, because O_TRUNC empties an existing file and bad data
    // would then cost the user its old content.
    auto bytes = unbase64(img->ImageData);
    if (!bytes)
        return exitError(bytes.error());
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return plainError(systemError("open", path));
    size_t written = 0;
    std::string failure;
    // write may take fewer bytes than asked for, so the loop carries on from the count written so
    // far. An image without data skips the loop and leaves an empty file.
    while (written < bytes->size()) {
        const ssize_t n = ::write(fd, bytes->data() + written, bytes->size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failure = systemError("write", path);
            break;
        }
        written += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only on close, so its result counts too. An earlier
    // write failure is kept, being the first cause.
    if (::close(fd) != 0 && failure.empty())
        failure = systemError("close", path);
    if (!failure.empty()) {
        print(red("Error writing image: " + failure + "\n"));
        // After a failed close all bytes were written, so the short count is printed only when the
        // loop broke off.
        if (written < bytes->size())
            print(red(strf("Warning: expected to write %zu bytes, only wrote %zu\n", bytes->size(), written)));
        // A file that does not hold the whole image is no saved image.
        return exitError("Error: image not saved to " + path);
    }
    log.info("Saved image: " + path + "\n");
    return {};
}

}  // namespace

// An empty query asks for the plain collection, without a "?". The result holds the records of
// this one reply.
std::expected<std::vector<models::Image>, std::string> getImages(const solvane::client::Query& query)
{
    std::string path = "images";
    if (!query.empty())
        path += "?" + solvane::client::url::encodeQuery(query);
    auto reply = backendClient->AuthenticatedGet(path);
    if (!reply)
        return std::unexpected(reply.error().message());
    if (reply->status != 200)
        return std::unexpected(strf("error: unexpected status code %d", reply->status));
    auto list = api::unmarshalListText<models::Image>(reply->body);
    if (!list)
        return std::unexpected(list.error());
    return *list;
}

std::expected<models::Image, std::string> getImage(const std::string& id)
{
    auto reply = backendClient->AuthenticatedGet("images/" + id);
    if (!reply)
        return std::unexpected(reply.error().message());
    if (reply->status != 200)
        return std::unexpected(strf("error: unexpected status code %d", reply->status));
    models::Image img;
    if (auto ok = api::unmarshalText(reply->body, img); !ok)
        return std::unexpected(ok.error());
    return img;
}

void listImageHeader()
{
    // The widths must match the format in listImage, or the headings no longer stand above their
    // columns.
    const char* f = "%-11s  %-11s  %-10s  %-4s  %-4s  %-6s  %-6s  %-6s  %-6s  %-40s  %-40s\n";
    log.info(strf(f, "id", "org id", "type", "w", "h", "xscale", "yscale", "xoff", "yoff", "Site", "Area"));
    log.info(strf(f, "--", "------", "----", "-", "-", "------", "----", "------", "----", "----", "----"));
}

void listImage(const models::Image& img)
{
    // A failed lookup does not stop the list: the row shows the red text as its site and leaves
    // the area empty.
    auto where = getSiteAndAreaForImage(img);
    const std::string site = where ? "[" + where->first.ID.String() + "] " + where->first.Name
                                   : red("No Site or Area found");
    const std::string area = where ? "[" + where->second.ID.String() + "] " + where->second.Name : "";
    // Four decimals fill the six-character column for values below 10: a scale of 1 prints as
    // 1.0000.
    print(strf("%-11s  %-11s  %-10s  %-4lld  %-4lld  %-6.4f  %-6.4f  %-6.4f  %-6.4f  %-40s  %-40s\n",
               img.ID.String().c_str(), img.OrganizationID.String().c_str(), img.MediaType.c_str(),
               static_cast<long long>(img.Width), static_cast<long long>(img.Height), img.XScale, img.YScale,
               img.XOffset, img.YOffset, site.c_str(), area.c_str()));
}

// Goes through the sites of the image's organisation and asks for the areas of each, stopping at
// the first area that uses the image. With 5 sites that is up to 6 requests for one image.
std::expected<std::pair<models::Site, models::Area>, std::string> getSiteAndAreaForImage(const models::Image& img)
{
    std::vector<models::Site> sites;
    if (auto ok = backendClient->get("GetSites", "sites", {{"organization_id", {img.OrganizationID.String()}}}, sites);
        !ok)
        return std::unexpected(ok.error().message());
    for (const auto& s : sites) {
        auto areas = backendClient->GetAreas({{"site_id", {s.ID.String()}}});
        if (!areas)
            return std::unexpected(areas.error().message());
        for (const auto& a : *areas)
            if (a.BackgroundImageID == img.ID)
                return std::pair{s, a};
    }
    return std::unexpected("error: no site or area found for image " + img.ID.String());
}

// Expects data to be base64 text already and stores it unchanged. The area must exist, and its
// site supplies the organisation, so both are read before anything is asked or written.
std::expected<models::Image, std::string> createImage(const std::string& mediaType, const std::string& name,
                                                      const std::string& areaID, const std::string& data,
                                                      std::int64_t width, std::int64_t height, double xScale,
                                                      double yScale, double xOffset, double yOffset)
{
    auto area = backendClient->GetArea(areaID);
    if (!area) {
        log.error("Failed to find area " + areaID + " for image");
        return std::unexpected(area.error().message());
    }
    auto site = backendClient->GetSite(area->SiteID.String());
    if (!site) {
        log.error(strf("Failed to find site %s for area %s for image", area->SiteID.String().c_str(), areaID.c_str()));
        return std::unexpected(site.error().message());
    }
    models::Image img;
    // Decides the whole path: an area that already has a background image gets that record
    // patched, any other area gets a new record and a link to it.
    const bool patching = area->BackgroundImageID.Valid;
    if (patching) {
        if (!userConfirm(strf("==> A background image [%s] already exists for Area %s. Do you want to PATCH its data "
                              "(y/n)? ",
                              area->BackgroundImageID.String().c_str(), areaID.c_str()))) {
            print("User skipped patching image\n");
            // Declining is not an error: the caller receives a default-constructed image.
            return models::Image{};
        }
        // Starting from the stored record keeps its ID, which the patch path needs, and the fields
        // not assigned below.
        auto existing = getImage(area->BackgroundImageID.String());
        if (!existing)
            return std::unexpected(existing.error());
        img = *existing;
    }
    img.Name = name;
    img.OrganizationID = site->OrganizationID;
    img.MediaType = mediaType;
    img.ImageData = data;
    img.Width = width;
    img.Height = height;
    img.XScale = xScale;
    img.YScale = yScale;
    img.XOffset = xOffset;
    img.YOffset = yOffset;
    // Captures by reference and is called only after the request, so for a new image it shows the
    // ID that the backend assigned.
    auto where = [&] {
        return strf("%s for area %s [%s] in site %s [%s]", img.ID.String().c_str(), quote(area->Name).c_str(),
                    area->ID.String().c_str(), quote(site->Name).c_str(), site->ID.String().c_str());
    };
    if (patching) {
        if (auto ok = patchImage(img); !ok)
            return std::unexpected(ok.error());
        log.info("Patched image " + where());
        return img;
    }
    auto doc = api::marshalText(img);
    if (!doc)
        return std::unexpected(doc.error());
    auto reply = backendClient->AuthenticatedPost("images", *doc);
    if (!reply)
        return std::unexpected(reply.error().message());
    // Only 201 counts as created; even a 200 is reported as an error.
    if (reply->status != 201)
        return std::unexpected(strf("backendClient.AuthenticatedPost(\"images\") returned status code %d: ",
                                    reply->status) + shownBody(reply->body));
    // Decoded into the same img, which gives it the identifier used for the log line and the area
    // link.
    if (auto ok = api::unmarshalText(reply->body, img); !ok)
        return std::unexpected(ok.error());
    log.info("Created image " + where());
    // The link comes last because the image has no ID before the post. A patch needs no such step,
    // since the area already points to that image.
    models::Area linked = *area;
    linked.BackgroundImageID = img.ID;
    if (auto ok = patchArea(linked); !ok)
        return std::unexpected(ok.error());
    return img;
}

namespace {

// A width or height of 0 stands for missing dimensions, which createImageFromMapImage takes as a
// reason to skip the image.
struct MapImageSize
{
    std::int64_t width = 0, height = 0;
    double scale = 1;
};

// The background image's "size" ("w,h") and "scale" as the image step reads them.
std::expected<MapImageSize, std::string> mapImageSize(const rvmap::MapBackgroundImage& bg)
{
    MapImageSize out;
    if (!bg.Size.empty()) {
        std::vector<std::string> parts;
        // Cuts at each comma and adds the rest as the last part: "800,600" gives "800" and "600".
        // "800" gives one part and "1,2,3" three, both refused; "800," gives an empty second part,
        // which parseInt32 refuses.
        size_t start = 0;
        for (size_t p; (p = bg.Size.find(',', start)) != std::string::npos; start = p + 1)
            parts.push_back(bg.Size.substr(start, p - start));
        parts.push_back(bg.Size.substr(start));
        if (parts.size() != 2)
            return std::unexpected(red("Error: Split of Size failed for " + bg.Size));
        auto w = parseInt32(parts[0]);
        if (!w)
            return std::unexpected(red("Error: ParseInt failed to convert `" + parts[0] + "` for image.Width"));
        auto h = parseInt32(parts[1]);
        if (!h)
            return std::unexpected(red("Error: ParseInt failed to convert `" + parts[1] + "` for image.Height"));
        out.width = *w;
        out.height = *h;
    }
    // Without both dimensions the image will be skipped, so its scale is not even parsed and
    // cannot cause an error.
    if (out.width != 0 && out.height != 0 && !bg.Scale.empty()) {
        auto s = parseFloat(bg.Scale);
        if (!s)
            return std::unexpected("parseInt failed to convert `" + bg.Scale + "` for image.XScale/YScale");
        out.scale = *s;
    }
    return out;
}

}  // namespace

// Runs the same parsing as the upload step but sends no request, so a malformed size or scale can
// be found before the import starts. A map without image data passes here; createImageFromMapImage
// decides what that means.
Done checkMapImage(const rvmap::MapModel& map)
{
    if (map.BackgroundImage.ImageData.empty())
        return {};
    if (auto size = mapImageSize(map.BackgroundImage); !size)
        return std::unexpected(red("Error in the map, nothing was uploaded: background image: ") + size.error());
    return {};
}

Done createImageFromMapImage(const rvmap::MapModel& map, const std::string& areaID, bool existing)
{
    print("Background Image\n");
    const auto& bg = map.BackgroundImage;
    if (bg.ImageData.empty()) {
        // Missing data is acceptable when the area existed before, as its current image can stay;
        // for a new area it is an error.
        if (existing) {
            print("Background image data is empty. Existing mage will not be updated.");
            return {};
        }
        return std::unexpected(red("Error: Background image data is empty. (If you were expecting an image, we "
                                   "sometimes need to work around this bug by exporting and re-importing the map "
                                   "background image in Fieldwright."));
    }
    // Needed for the area's name, from which the image name is made: "Floor 1" gives "Floor 1
    // background".
    auto area = backendClient->GetArea(areaID);
    if (!area)
        return std::unexpected(red("Error in getArea: " + area.error().message()));
    auto size = mapImageSize(bg);
    if (!size)
        return std::unexpected(size.error());
    if (size->width == 0 || size->height == 0) {
        log.info(red("NOTE: Background image had no dimensions; skipping"));
        return {};
    }
    // The map's data is handed over as it stands, without the base64 step that createImageAction
    // applies to a file. The single map scale serves both axes, and the offsets are 0.
    auto img = createImage(bg.Mimetype, area->Name + " background", areaID, bg.ImageData, size->width, size->height,
                           size->scale, size->scale, 0, 0);
    if (!img)
        return std::unexpected(img.error());
    return {};
}

// The flag names given here are the ones the actions look up with c.String, so a rename has to be
// made in both places. "(required)" is only help text; the actions themselves refuse an empty
// value.
CLI::App_p imageCommand()
{
    auto command = CommandTable::newCommand("image", "image commands");
    auto* list = CommandTable::addSubcommand(*command, "list", "print a list of all images", {"l"});
    CommandTable::setAction(*list, imageListAction);

    auto* create = CommandTable::addSubcommand(*command, "create", "create an image", {"c"});
    CommandTable::addTextFlag(*create, "area_id", {"aid"}, "Area ID (required)");
    CommandTable::addTextFlag(*create, "file", {"f", "filepath"}, "File path to source image (required)");
    CommandTable::addTextFlag(*create, "name", {"n"}, "name");
    // The numbers are registered as text flags so that the action can tell an absent value from a
    // typed 0 and word the parse error itself.
    CommandTable::addTextFlag(*create, "xscale", {"xs"}, "x scale");
    CommandTable::addTextFlag(*create, "yscale", {"ys"}, "y scale");
    CommandTable::addTextFlag(*create, "xoffset", {"xo"}, "x offset");
    CommandTable::addTextFlag(*create, "yoffset", {"yo"}, "y offset");
    CommandTable::setAction(*create, createImageAction);

    auto* del = CommandTable::addSubcommand(*command, "delete", "delete an image");
    // The last argument names the expected operand; the action itself checks that exactly one was
    // given.
    CommandTable::setAction(*del, deleteImageAction, "image_id");

    auto* save = CommandTable::addSubcommand(*command, "save", "save image into a file", {"s"});
    CommandTable::addTextFlag(*save, "file", {"f", "filepath"}, "File path to save to (required)");
    CommandTable::setAction(*save, saveImageAction, "image_id");
    return command;
}

}  // namespace vntadmin
