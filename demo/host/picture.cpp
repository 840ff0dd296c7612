/*
 * Holds pixels as one row-major array of 0xAARRGGBB words, whatever byte order and pitch they were
 * copied from. Both import functions end in that form, so counting, comparing, enlarging and PNG
 * writing need no format of their own. Single-pixel access goes through Index, which checks the
 * range, while the whole-picture loops over the array do not need it.
 */
#include "host/picture.h"

#include <windows.h>

#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <format>
#include <stdexcept>

namespace Brivant::Host {
namespace {

using Microsoft::WRL::ComPtr;

// The && chain runs the encoder's steps in the order WIC demands and stops at the first that
// fails. The interfaces are released on return, which has to come before the caller's
// CoUninitialize.
bool EncodePng(const wchar_t* path, UINT width, UINT height, std::span<BYTE> bgr) {
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    return SUCCEEDED(
               CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) &&
           SUCCEEDED(factory->CreateStream(&stream)) &&
           SUCCEEDED(stream->InitializeFromFilename(path, GENERIC_WRITE)) &&
           SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
           SUCCEEDED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) &&
           SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
           SUCCEEDED(frame->SetSize(width, height)) && SUCCEEDED(frame->SetPixelFormat(&format)) &&
           SUCCEEDED(frame->WritePixels(height, width * 3, static_cast<UINT>(bgr.size()), bgr.data())) &&
           SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

}  // namespace

Picture::Picture(int width, int height, uint32_t color)
    : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height, color) {}

Picture Picture::FromBgra(const void* rows, int width, int height, size_t pitch) {
    Picture picture(width, height);
    // The width test keeps At(0, row) from throwing for a picture without columns. Only the pixels
    // of a row are copied, so padding within the pitch is skipped.
    for (int row = 0; row < height && width > 0; ++row)
        std::memcpy(&picture.At(0, row), static_cast<const std::byte*>(rows) + row * pitch, width * sizeof(uint32_t));
    return picture;
}

Picture Picture::FromRgba(const void* rows, int width, int height, size_t pitch) {
    Picture picture = FromBgra(rows, width, height, pitch);
    // Bytes R, G, B, A copied as a little-endian word read 0xAABBGGRR, so the outer two colours
    // change places: 0xFF112233 keeps 0xFF002200, gains 0x33 << 16 and 0x11, and becomes
    // 0xFF332211.
    for (uint32_t& pixel : picture.m_pixels)
        pixel = (pixel & 0xFF00FF00) | Blue(pixel) << 16 | Red(pixel);
    return picture;
}

size_t Picture::Index(int column, int row) const {
    if (column < 0 || column >= m_width || row < 0 || row >= m_height)
        throw std::out_of_range(std::format("pixel ({}, {}) of a {} x {} picture", column, row, m_width, m_height));
    // The cast comes first so that the product is computed in size_t and not in int.
    return static_cast<size_t>(row) * m_width + column;
}

int Picture::Count(uint32_t color) const {
    return static_cast<int>(std::ranges::count(m_pixels, color));
}

Picture Picture::Enlarged(int factor) const {
    Picture large(m_width * factor, m_height * factor);
    // Integer division repeats each source pixel: with a factor of 3, columns 0 to 2 read column 0
    // and columns 3 to 5 read column 1.
    for (int row = 0; row < large.m_height; ++row) {
        for (int column = 0; column < large.m_width; ++column)
            large.At(column, row) = At(column / factor, row / factor);
    }
    return large;
}

bool Picture::WritePng(const std::string& path) const {
    std::vector<BYTE> bgr;
    // Three bytes a pixel and no padding between rows, which is the stride of width * 3 that
    // EncodePng declares.
    bgr.reserve(m_pixels.size() * 3);
    for (const uint32_t pixel : m_pixels)
        bgr.insert(bgr.end(), {BYTE(Blue(pixel)), BYTE(Green(pixel)), BYTE(Red(pixel))});

    // Success, including "already initialised", must be balanced by CoUninitialize. When the
    // thread already runs in the other threading mode this call fails, but COM is usable and is
    // not ours to close.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const bool written = EncodePng(std::filesystem::path(path).c_str(), m_width, m_height, bgr);
    if (SUCCEEDED(com))
        CoUninitialize();
    return written;
}

// Alpha does not count. 0xFF102030 and 0x00122530 differ by 2, 5 and 0, so the distance is 5.
int ColorDistance(uint32_t a, uint32_t b) {
    return std::max({std::abs(Red(a) - Red(b)), std::abs(Green(a) - Green(b)), std::abs(Blue(a) - Blue(b))});
}

int CountDifferences(const Picture& a, const Picture& b, int tolerance) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
        throw std::invalid_argument("the pictures differ in size");
    int count = 0;
    // The comparison is strict: a tolerance of 5 accepts a distance of 5 and counts 6.
    for (size_t i = 0; i < a.Pixels().size(); ++i)
        count += ColorDistance(a.Pixels()[i], b.Pixels()[i]) > tolerance;
    return count;
}

}  // namespace Brivant::Host
