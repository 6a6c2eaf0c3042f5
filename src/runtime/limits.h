// Every bound that the library puts on its input: nesting, counts and sizes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zolf::limits {

// ---- values

// Entries on the stack of what a %-expression has begun and not finished: an open parenthesis or
// a unary operator is one entry; a binary operator, an assignment, a condition, an index or a call
// waiting for the rest is two. The evaluator keeps that stack on the heap, a few hundred bytes an
// entry, never on the calling thread's stack.
inline constexpr int kExpressionStack = 10000;
// Cabinets within cabinets in a cabinet's text.
inline constexpr int kCabinetNesting = 256;
inline constexpr size_t kCabinetKeyBytes = 1024;  // of one component of a key
inline constexpr size_t kCabinetWordBytes = 510;  // of a key or name in a cabinet's text
// Of a string value: with its terminator, its length is a signed 32-bit number.
inline constexpr size_t kCabinetStringBytes = 0x7FFFFFFE;
// Of a C string that the library measures to copy it.
inline constexpr size_t kCStringBytes = 2147483647;

// ---- io

// The table of a RAM file's blocks stays in memory, however many of them spill.
inline constexpr uint64_t kRamFileLength = uint64_t{1} << 38;

// ---- codecs

// A Flate stream that is no larger than this, before and after, is decoded in one go.
inline constexpr size_t kWholeFlateInput = size_t{4} << 20;
inline constexpr size_t kWholeFlateOutput = size_t{16} << 20;
inline constexpr int64_t kPredictorRowBits = 0x7FFFFFF8;
inline constexpr int32_t kFaxColumns = 1 << 24;
inline constexpr size_t kJpxPaletteEntries = 1024;
inline constexpr size_t kJpxComponents = 256;
inline constexpr size_t kJpxColorSpecs = 64;
inline constexpr int kJpxBoxDepth = 16;
inline constexpr uint64_t kJpxTileComponents = 1 << 18;
inline constexpr uint64_t kJpxTileSamples = uint64_t{1} << 31;
// OpenJPEG keeps a record for every code block of a tile that it decodes, however little of it.
inline constexpr uint64_t kJpxTileCodeBlocks = uint64_t{1} << 21;
// The samples of all components in one decoded piece of a JPEG 2000 image.
inline constexpr uint64_t kJpxPieceSamples = uint64_t{1} << 28;
// A damaged JPEG 2000 codestream is decoded whole and at full size, so only up to this size.
inline constexpr uint64_t kJpxDamagedSamples = uint64_t{25} << 20;
inline constexpr size_t kJpxEncodedBytes = size_t{1} << 31;

inline constexpr size_t kJpegScans = 100;
// The DCTEncode filter codes an image for which it finds no memory in bands of eight rows, when a
// band holds at least this many bytes; a narrower image fails for want of memory.
inline constexpr size_t kDctLeastBandBytes = 8192;
// The coefficients of an image that comes in several scans, which are held all at once.
inline constexpr uint64_t kJpegHeldBytes = uint64_t{1} << 30;
// The most bytes that the JPEG conversion passes over outside scan data while looking for a marker.
inline constexpr size_t kJpegSkippedBytes = 10000;
// How many bytes of scan data, for each block, are searched ahead for restart markers.
inline constexpr size_t kJpegLookAheadPerBlock = 256;

inline constexpr uint64_t kJbig2BitmapBytes = uint64_t{256} << 20;
inline constexpr size_t kJbig2Segments = size_t{1} << 18;
inline constexpr size_t kJbig2References = size_t{1} << 16;  // of one segment
inline constexpr size_t kJbig2Symbols = size_t{1} << 22;     // that one segment can use
// The work that one image may take, in decoded pixels and allocated bits, is the sum of these. The
// base lets a small page have regions larger than itself, but not a thousand times so.
inline constexpr uint64_t kJbig2BaseWork = uint64_t{1} << 24;
inline constexpr uint64_t kJbig2WorkPerPagePixel = 12;
inline constexpr uint64_t kJbig2WorkPerByte = 2048;
// The cells of a halftone grid, for each pixel of its region, beyond the base work.
inline constexpr uint64_t kJbig2CellsPerRegionPixel = 4;
// The patterns of one dictionary, which are the grey levels of its halftones.
inline constexpr int64_t kJbig2Patterns = 1 << 16;
// The JBIG2Globals streams whose parsed segments a thread keeps for the images that share them.
inline constexpr size_t kJbig2CachedGlobals = 8;
// The longest code of a Huffman table: a table that would look its codes up in 2^n entries of 28
// bytes each keeps that size within 32 bits.
inline constexpr size_t kJbig2HuffmanCodeBits = 27;

// ---- zip

// Deflate expands a byte at most about this many times: an entry's size that claims more lies.
inline constexpr uint64_t kDeflateExpansion = 1032;
// The element nesting of a navigator's XML documents, whose trees are freed recursively.
inline constexpr size_t kXmlDomDepth = 256;

// ---- syntax

inline constexpr int kObjectNesting = 128;

// ---- cmap

// The entries of a CMap, and the runs of consecutive codes that they come to.
inline constexpr size_t kCMapRanges = 1 << 20;
// The ranges with too many rows to be split, and the codespace ranges: a look-up may test them all.
inline constexpr size_t kCMapWholeRanges = 256;
inline constexpr size_t kCMapCodespaces = 1024;
inline constexpr size_t kCMapStringBytes = 16 << 20;
// "usecmap": how often in one CMap, and how deeply nested.
inline constexpr size_t kCMapUseCount = 16;
inline constexpr int kCMapUseDepth = 8;
// The characters of a collection's name that make the name of its CMaps.
inline constexpr size_t kCMapCollectionName = 64;

// ---- xmp

// A packet's bytes, the nesting of its elements and the nodes of its data model.
inline constexpr size_t kXmpPacketBytes = size_t{256} << 20;
inline constexpr int kXmpDepth = 256;
inline constexpr size_t kXmpNodes = size_t{1} << 22;
// The factor by which entities may enlarge a packet (XML entity expansion).
inline constexpr float kXmpAmplification = 16.0f;

// ---- color

inline constexpr size_t kCachedColorTransforms = 32;
// A profile or a preset in one of the host's folders.
inline constexpr size_t kColorFileBytes = size_t{64} << 20;

// ---- fontkit

// Member fonts of an sfnt collection: the most whose offsets a 32-bit count of bytes can hold.
inline constexpr uint32_t kSfntCollectionFonts = 0x1FFFFFFF;
// Collection offsets given room for before they are read, so that a count larger than the file
// costs no more memory than the file's own bytes do.
inline constexpr int32_t kSfntCollectionOffsetsAhead = 1 << 16;
// Subroutine calls within each other in a Type 2 charstring (its format's own limit).
inline constexpr int kType2SubrDepth = 10;
// Bytes that one glyph's charstring and the subroutines it calls may make the parser read.
inline constexpr int64_t kType2GlyphBytes = int64_t{1} << 18;

// ---- glyphs

// The entries of a font's GSUB table that are read for its vertical forms.
inline constexpr size_t kGlyphSubstitutionSteps = 1 << 20;
// Substitutions followed back from a glyph to the characters it is made from, and the glyphs
// visited on the way.
inline constexpr int kGlyphAccessDepth = 4;
inline constexpr size_t kGlyphAccessSteps = 4096;
// The characters of a cmap read for the glyph of each.
inline constexpr size_t kCmapCharacters = 0x110000;

// ---- graphics

inline constexpr int kCalculatorBlockDepth = 256;
inline constexpr int kCalculatorStack = 256;
inline constexpr int kStitchingFunctionDepth = 32;
// The inputs of a sampled function along which it interpolates at one point.
inline constexpr int kInterpolatedFunctionInputs = 10;
// The lines that one curve becomes, and the dashes and gaps of one path.
inline constexpr int kCurveSegments = 1024;
inline constexpr double kDashesPerPath = 1 << 20;
// The straight edges of one shape that lie in the raster.
inline constexpr size_t kEdgesPerShape = size_t{1} << 25;
// Patterns, soft masks and Type 3 glyphs inside each other, and how often all of them together may
// be drawn on behalf of one leaf or group.
inline constexpr int kNestedDrawingDepth = 32;
inline constexpr int kNestedDrawings = 1 << 17;
// The copies of a pattern cell that are drawn along each axis of a tile.
inline constexpr int kPatternCopies = 64;
// The width or height of a raster, and of an image that is drawn.
inline constexpr int kRasterSide = 1 << 22;
inline constexpr int kImageSide = 1 << 24;
// The pixels of an image after its reduction for the device.
inline constexpr int64_t kReducedImagePixels = int64_t{1} << 27;
// The open groups and clips of one raster port may hold the sum of these.
inline constexpr int64_t kRasterWorkBytes = int64_t{1} << 30;
inline constexpr int64_t kRasterWorkBytesPerPixel = 32;
// The bytes of a printer description file, or of the print settings file, that are read.
inline constexpr size_t kPrinterDescriptionBytes = size_t{1} << 16;
// The bytes of a PPD file that are read: a few hundred kilobytes is a large one.
inline constexpr size_t kPpdFileBytes = size_t{8} << 20;
// The bytes of the ink planes of a page that separations draw; a large page is drawn coarser.
inline constexpr int64_t kPlateBytes = int64_t{1} << 28;
// The bytes of one page of a memory device (the whole paper).
inline constexpr int64_t kDevicePageBytes = int64_t{1} << 30;
// The spot colourants of a page that get planes of their own when it is drawn; the others are
// painted through their alternates.
inline constexpr size_t kPageSpotPlanes = 27;
// The bitmaps that are kept for reuse.
inline constexpr size_t kGlyphCacheBytes = size_t{4} << 20;
inline constexpr size_t kCachedPatternTiles = 32;
inline constexpr size_t kCachedSoftMasks = 4;
// Groups inside each other in a page that is flattened, and the areas that one page flattens.
inline constexpr int kFlattenedGroupDepth = 512;
inline constexpr size_t kFlattenedAreas = 1 << 16;
// The cells of one tiling pattern's fill that flattening draws as vectors; more become pixels.
inline constexpr double kFlattenedPatternCells = 4096;
// Type 3 glyphs and pattern cells unrolled inside each other; deeper ones stay as they are.
inline constexpr int kUnrolledNesting = 8;

// ---- cos
// Objects being read from the file at once, each needed to read the one before.
inline constexpr int kCosLoadDepth = 32;
// Streams being opened at once, each named by the filter parameters of the one before.
inline constexpr int kFilterNesting = 4;
inline constexpr int kFiltersPerStream = 64;
// The decoded data of a stream that is read into memory whole.
inline constexpr size_t kWholeStreamBytes = size_t{1} << 30;
// The decoded data of an object stream that the pool reads and parses ahead of its loading; the
// parsed form takes a few times as much. Larger streams wait for their loads, which read them one
// at a time, so that a file's many large streams never lie in memory at once.
inline constexpr size_t kObjectStreamAheadBytes = size_t{1} << 20;
// The samples of a tint transform that colour conversion makes anew: 2 an input for a DeviceN
// space of 32 colourants would need 16 GiB.
inline constexpr size_t kTintTableBytes = size_t{16} << 20;
// Colour spaces inside colour spaces (alternates, bases) and functions inside functions, as
// colour conversion reads them.
inline constexpr int kColorResourceDepth = 16;
// The ink actions that a page's colour conversion reads, and the steps of an alias chain.
inline constexpr size_t kInkActions = 32;
// Resources within resources, such as a form that draws another.
inline constexpr int kResourceDepth = 512;
// Parents followed from a page in search of its resources.
inline constexpr int kResourceAncestors = 4096;
// How far into a file its header may stand, and how far from its end the last "%%EOF".
inline constexpr size_t kHeaderWindow = 1024;
inline constexpr size_t kTailWindow = 1024;
// The cross-reference entries of all of a file's sections are bounded by the sum of these.
inline constexpr uint64_t kXrefEntriesInAnyFile = uint64_t{1} << 20;
inline constexpr uint64_t kXrefEntriesPerByte = 4;
// How far /Size may exceed the numbers that a file lists.
inline constexpr uint32_t kUnlistedObjectNumbers = 65536;
// How often a repair may read a file in vain before it makes do with what it has found.
inline constexpr uint64_t kRepairPasses = 64;
// Direct objects within direct objects, as a host may build them and a save must write them.
inline constexpr int kWrittenNesting = 1024;
// What a record of open or save parameters may give as its size.
inline constexpr size_t kParamsRecordBytes = 65536;

// ---- document

// An output profile in a file that the document names.
inline constexpr size_t kReferencedProfileBytes = 64 << 20;
inline constexpr int kPageTreeDepth = 1024;
// A document that claims more pages is recounted when it is opened.
inline constexpr int32_t kTrustedPageCount = 1 << 18;
inline constexpr int kNameTreeDepth = 250;
inline constexpr size_t kReferenceXObjectDepth = 50;
inline constexpr size_t kPageLabelNumberLength = 99;
// Objects nested deeper than this are not compared when a save looks for duplicates.
inline constexpr int kDuplicateDepth = 200;

// ---- layers

// A document whose list of groups is this long or longer is treated as having none, and a drawing
// reports a list that holds more.
inline constexpr int32_t kLayerGroups = 65535;
// A page whose resources name this many memberships or more is drawn with all its optional
// content shown.
inline constexpr int32_t kPageLayerMemberships = 65535;
// Arrays inside each other, in a visibility expression or the order of a layers panel.
inline constexpr int kLayerArrayDepth = 256;
// The operands of one visibility expression, counting a shared array each time that it is used.
inline constexpr size_t kVisibilityOperands = size_t{1} << 17;
// The conditions looked at in a search for states that make content visible: tens of seconds of
// searching, which only a search over far too many repeated groups reaches.
inline constexpr uint64_t kVisibilitySearchSteps = uint64_t{1} << 32;

// ---- structure

// Elements inside each other, where they are exported.
inline constexpr size_t kStructureDepth = 1000;
// The elements that one user-properties export or walk meets again, for kids listed more than
// once: a tree that lists each kid twice, level upon level, would have 2^n copies met.
inline constexpr size_t kModelTreeRepeats = size_t{1} << 20;
// The emptied ancestors that go with a page's content.
inline constexpr int kPrunedAncestors = 100;
// The greatest marked-content identifier for which a parent array grows.
inline constexpr int32_t kMarkedContentId = 1 << 24;

// ---- interactive

// Replies to replies that are followed up to the start of a thread.
inline constexpr int kReplyDepth = 1000;
// Form fields within fields.
inline constexpr size_t kFieldDepth = 256;
// The part of a field's full name that it has from its ancestors, in UTF-16 units.
inline constexpr size_t kFieldPathLength = 4096;
// The bytes of a full field name that a form's table of fields can hold, and of a top-level
// field's own name, which is cut to leave room.
inline constexpr size_t kFieldTableNameBytes = 255;
inline constexpr size_t kFieldTableTopNameBytes = 253;
// Elements within elements of a rich-text string.
inline constexpr size_t kRichTextDepth = 256;
// Actions that follow each other through /Next, and the steps of a walk that may meet one often.
inline constexpr size_t kActionChainDepth = 100;
inline constexpr size_t kActionChainSteps = size_t{1} << 16;
// The /T entries of a GoToE action.
inline constexpr size_t kEmbeddedTargetSteps = 1000;
// The words of a default appearance string.
inline constexpr size_t kAppearanceTokens = 30;

// ---- fonts

// Type 0 fonts as descendants of Type 0 fonts.
inline constexpr int kFontDescendantDepth = 8;
// Type 3 fonts that are first shown by the glyphs of Type 3 fonts.
inline constexpr int kType3FontDepth = 8;
// Of the family name that describes a system font as its face name.
inline constexpr size_t kSysFontFaceNameBytes = 128;
// The design values that the name of a multiple-master instance gives, as many as such a font
// has axes; what follows them is not read.
inline constexpr size_t kInstanceNameDesignValues = 4;
// The design values that the font library reads from an instance name when it finds a font by
// that name.
inline constexpr size_t kFoundFontDesignValues = 32;
// The widths that a /W or /W2 array sets, counting those that overlapping ranges set again.
inline constexpr size_t kCIDWidthEntries = 1 << 20;
// How deep, and over how many objects, font-subset merging compares two objects; past either
// bound they count as different.
inline constexpr int kMergeCompareDepth = 32;
inline constexpr int kMergeCompareObjects = 100000;
// The codes that one simple font's merged Widths array may span; fonts wider apart stay apart.
inline constexpr int64_t kMergeWidthCodes = 65536;
// The longest TrueType table that font-subset merging compares; fonts with longer ones stay apart.
inline constexpr uint32_t kMergeComparedTableBytes = 0x20000000;
// The codes that reading one TrueType cmap for merging may visit, over all its subtables; segments
// that overlap could otherwise make it loop for hours.
inline constexpr int64_t kMergeCmapCodes = 1 << 21;
// The pages of reference XObjects whose fonts one enumeration lists.
inline constexpr size_t kReferencedFontPages = 50;
// A name that the per-user font cache makes of a family and a style.
inline constexpr size_t kRecordedFamilyNameBytes = 255;
// The name under which a font made from an embedded program is registered, its tag and its
// terminator included.
inline constexpr size_t kRegisteredFontNameBytes = 128;
// Descendants listed by a Type 0 font, and the tables of a TrueType file whose names are read.
inline constexpr int32_t kFontDescendants = 256;
inline constexpr size_t kTrueTypeTablesRead = 40;

// ---- render

// Luminance steps that the search for a readable colour takes in one direction. A step scales the
// luminance by 0.25 %; the longest walk met ends after some 340,000, and only a walk that never
// ends (one that goes round) reaches the bound.
inline constexpr int64_t kContrastSearchSteps = int64_t{1} << 22;

// Forms, pattern cells and soft masks inside each other, and how many one drawing runs in all.
inline constexpr int kNestedContents = 51;
inline constexpr size_t kNestedContentRuns = size_t{1} << 20;
// Resources being built, each for the one before, and the resources that a document keeps.
inline constexpr size_t kNestedResources = 64;
inline constexpr size_t kCachedResources = 4096;
// Type 3 fonts that the glyphs of other Type 3 fonts show.
inline constexpr int kNestedType3Fonts = 8;
inline constexpr size_t kSavedGraphicsStates = size_t{1} << 16;
// Of one string, array or dictionary in a content stream.
inline constexpr size_t kOperandStringBytes = 32764;
inline constexpr size_t kOperandElements = 32766;
inline constexpr size_t kTextArrayBytes = 32767;
inline constexpr size_t kWaitingOperands = size_t{1} << 20;
// The decoded forms that a drawing keeps, in case it meets them again.
inline constexpr size_t kKeptContentBytes = size_t{4} << 20;
// A thread's decoded images: a base, and a quarter of the machine's memory above an allowance, up
// to the most; a host may set less, but not below the least. An image that is kept at first sight.
inline constexpr uint64_t kImageCacheBaseBytes = 917'504;
inline constexpr uint64_t kImageCacheMemoryAllowance = 1'572'864;
inline constexpr uint64_t kImageCacheMemoryShare = 4;
inline constexpr uint64_t kMostImageCacheBytes = uint64_t{256} << 20;
inline constexpr size_t kLeastImageCacheBytes = size_t{512} << 10;
inline constexpr size_t kSmallImageBytes = size_t{64} << 10;
// The decoded data of one profile, function, mesh, halftone or inline image. Such data are read
// whole into memory, so this bounds what a small hostile file can make a drawing hold.
inline constexpr size_t kResourceDataBytes = size_t{128} << 20;
// The names of a /BM array that are tried before Normal is taken.
inline constexpr int32_t kBlendModeNames = 10;

// ---- content
// Colour spaces inside each other where one becomes a graphics-library space: an Indexed base, a
// Separation's or DeviceN's alternate, a Pattern's underlying space.
inline constexpr int kResourceColorSpaceDepth = 8;
// Of a deep copy or comparison of Cos objects for page content, counting the copies that a
// page-content object's own copy starts within it.
inline constexpr int kContentCopyDepth = 1024;
// Of contents within contents: forms, groups, containers and clips.
inline constexpr int kContentNesting = 256;
// Of the text of an element's description: each content within contents adds at most four levels
// (an element, its container, form or clip, and their list) to those of the objects it holds.
inline constexpr int kDescriptionNesting = kObjectNesting + 4 * kContentNesting;
// The resources of the contents that draw a form, searched for a name that the form's own lack;
// scopes farther out than this are not searched.
inline constexpr size_t kOuterResourceScopes = 32;
// The problems of one content that the reader puts in its document's log; it goes on past more.
inline constexpr int kReaderLoggedProblems = 32;
// The CIDs that the ranges of one font's /W or /W2 give a width, counted with repeats.
inline constexpr int64_t kCIDWidthAssignments = int64_t{1} << 20;
// An ICC profile read to give a colour of page content its sRGB value; a bigger one gives black.
inline constexpr size_t kContentColorProfileBytes = 2'000'000;
// Items of one list of the graphics resource objects (bounds, functions, filters, or the items of
// one level of a calculator program): one more than the 500 that the lists' own check names.
inline constexpr int32_t kGraphicsListItems = 501;

// ---- words

inline constexpr size_t kPageGlyphs = size_t{1} << 23;
// A page with a longer line, or with more words, keeps the order of its content.
inline constexpr size_t kReorderedLineRuns = 1000;
inline constexpr size_t kReorderedLineGlyphs = size_t{1} << 16;
inline constexpr size_t kOrderedWords = 32767;
// More regions than this are sorted by merging, which may order overlapping ones otherwise.
inline constexpr size_t kInsertionSortedRegions = 2000;
// The equal words at one height among which a word's overprinted copies are sought.
inline constexpr size_t kDuplicateCandidates = 256;
// The levels of a structure tree that are followed up or down from marked content.
inline constexpr int kWordStructureDepth = 256;
inline constexpr size_t kMergedSelectionQuads = 9999;

// ---- attachments

// The bytes of a MIME type that the system's list may give, and of an extension looked up there.
inline constexpr size_t kMimeTypeLength = 255;
inline constexpr size_t kMimeExtensionLength = 1024;
inline constexpr uint64_t kMimeTypesFileSize = uint64_t{1} << 24;
// The folders of a portfolio that a walk visits.
inline constexpr size_t kPortfolioFolders = 1 << 16;
// The Parent chain of a folder that moving and paths follow.
inline constexpr int kFolderParentChain = 1024;
// The documents that a chain of containing portfolios passes through.
inline constexpr int kContainingPortfolios = 64;

// ---- print

// The pages that a print job's page list holds.
inline constexpr int64_t kPrintListSlots = int64_t{1} << 24;
// The side, in pixels, of an EPS preview: TIFF's SHORT sizes.
inline constexpr double kEpsPreviewSide = 65535;

// ---- redaction

// The most sample bytes of one image that redaction unpacks to rewrite; a larger image under a
// region goes whole.
inline constexpr size_t kRedactedImageBytes = size_t{1} << 30;

// ---- threed

// The bytes of a folder that the 3D run time is loaded from.
inline constexpr size_t kRuntimeFolderBytes = 4096;

// The most sample bytes of one image that PostScript output holds at once; larger images are
// thinned out by rows and columns.
inline constexpr size_t kPrintImageBytes = size_t{96} << 20;

// The most bytes of one picture handed to the 3D run time.
inline constexpr int64_t kRuntimeImageBytes = int64_t{1} << 30;
// The most bytes of one frame that the 3D run time draws for a view on a page.
inline constexpr int64_t kRuntimeFrameBytes = int64_t{1} << 30;
// The most bytes of a stream that cannot seek which are held in memory for the 3D run time, so
// that it can read them from the start after they were measured.
inline constexpr size_t kRuntimeHeldStreamBytes = size_t{1} << 30;

// A node name looked up in a 3D scene: at most this many UTF-16 units of it, in at most this
// many UTF-8 bytes with the terminating zero.
inline constexpr size_t kSceneLookupUnits = 512;
inline constexpr size_t kSceneLookupBytes = 1024;

// The most bytes of one view snapshot's pixels read for drawing.
inline constexpr int64_t kViewSnapshotBytes = int64_t{1} << 30;

// The most steps a structure node climbs along P or descends into Kids; past it the climb
// answers as for "not found".
inline constexpr int kStructureClimbDepth = 256;

// How deep the HTML translation follows a structure tree; deeper elements are left out.
inline constexpr int kHtmlTranslationDepth = 256;
// How deep a JSON manifest's arrays and objects may nest.
inline constexpr int kJsonDepth = 64;

// The most bytes of one GML position or offset vector text kept for reading its numbers.
inline constexpr size_t kGmlNumberText = 256;

}  // namespace zolf::limits
