#!/usr/bin/perl
# Writes one synthetic 12-bit Bayer frame (RGGB) twice, with the same samples:
#   <stem>.raw  headerless, little-endian 16-bit samples (the input of pipeline_sim)
#   <stem>.dng  a minimal uncompressed DNG (the input of LibRaw's dcraw_emu)
# The scene: smooth colour gradients, a grey ramp, fine line patterns and a little
# deterministic noise, so that no stage meets only flat windows.
# Usage: perl make_bench_frame.pl [stem [width height]]   (default: bench_frame 1920 1080)
use strict;
use warnings;

my ($stem, $width, $height) = (@ARGV ? $ARGV[0] : 'bench_frame', 1920, 1080);
($width, $height) = @ARGV[1, 2] if @ARGV >= 3;
die "width and height must be even and at least 16\n"
    unless $width =~ /^\d+$/ && $height =~ /^\d+$/ && $width >= 16 && $height >= 16
    && $width % 2 == 0 && $height % 2 == 0;

my $max = 4095;
my $seed = 12345;
sub noise {    # small deterministic noise, -8..7
    $seed = ($seed * 1103515245 + 12345) % 2147483648;
    return ($seed >> 16) % 16 - 8;
}

sub scene_rgb {
    my ($x, $y) = @_;
    my $u = $x / ($width - 1);
    my $v = $y / ($height - 1);
    my $band = int($y * 4 / $height);
    return ($u, $u, $u) if $band == 1;                      # grey ramp
    if ($band == 3) {                                       # line patterns
        my $period = 2 + 2 * int($x * 4 / $width);
        my $on = ($x % $period) < $period / 2;
        my $l = $on ? 0.85 : 0.15;
        return ($l, $l, $l);
    }
    return (0.1 + 0.8 * $u, 0.1 + 0.8 * $v, 0.9 - 0.8 * $u);  # colour gradients
}

my @samples;
$#samples = $width * $height - 1;
for my $y (0 .. $height - 1) {
    for my $x (0 .. $width - 1) {
        my @rgb = scene_rgb($x, $y);
        # RGGB: red at even row and column, blue at odd row and column.
        my $c = ($y % 2 == 0) ? ($x % 2 == 0 ? 0 : 1) : ($x % 2 == 0 ? 1 : 2);
        my $s = int($rgb[$c] * $max + 0.5) + noise();
        $samples[$y * $width + $x] = $s < 0 ? 0 : ($s > $max ? $max : $s);
    }
}
my $pixels = pack('v*', @samples);

open(my $raw, '>:raw', "$stem.raw") or die "cannot write $stem.raw: $!\n";
print $raw $pixels;
close($raw) or die "cannot write $stem.raw: $!\n";

# DNG: little-endian TIFF, one IFD, one strip of 16-bit CFA samples.
my @entries;    # [tag, type, count, value bytes]
sub entry { push @entries, [@_]; }
my %size = (1 => 1, 2 => 1, 3 => 2, 4 => 4, 5 => 8, 10 => 8);
my $model = "pipeline_sim bench\0";
entry(254, 4, 1, pack('V', 0));                       # NewSubFileType: main image
entry(256, 4, 1, pack('V', $width));                  # ImageWidth
entry(257, 4, 1, pack('V', $height));                 # ImageLength
entry(258, 3, 1, pack('v', 16));                      # BitsPerSample
entry(259, 3, 1, pack('v', 1));                       # Compression: none
entry(262, 3, 1, pack('v', 32803));                   # PhotometricInterpretation: CFA
entry(271, 2, length("pipeline_sim\0"), "pipeline_sim\0");    # Make
entry(272, 2, length($model), $model);                # Model
entry(273, 4, 1, pack('V', 0));                       # StripOffsets (patched below)
entry(274, 3, 1, pack('v', 1));                       # Orientation
entry(277, 3, 1, pack('v', 1));                       # SamplesPerPixel
entry(278, 4, 1, pack('V', $height));                 # RowsPerStrip
entry(279, 4, 1, pack('V', length($pixels)));         # StripByteCounts
entry(284, 3, 1, pack('v', 1));                       # PlanarConfiguration
entry(33421, 3, 2, pack('v2', 2, 2));                 # CFARepeatPatternDim
entry(33422, 1, 4, pack('C4', 0, 1, 1, 2));           # CFAPattern: R G / G B
entry(50706, 1, 4, pack('C4', 1, 4, 0, 0));           # DNGVersion 1.4
entry(50707, 1, 4, pack('C4', 1, 1, 0, 0));           # DNGBackwardVersion
entry(50708, 2, length($model), $model);              # UniqueCameraModel
entry(50710, 1, 3, pack('C3', 0, 1, 2));              # CFAPlaneColor
entry(50711, 3, 1, pack('v', 1));                     # CFALayout: rectangular
entry(50714, 3, 1, pack('v', 0));                     # BlackLevel
entry(50717, 3, 1, pack('v', $max));                  # WhiteLevel
entry(50721, 10, 9, pack('l<*', map { ($_, 10000) }   # ColorMatrix1: identity
                              (10000, 0, 0, 0, 10000, 0, 0, 0, 10000)));
entry(50778, 3, 1, pack('v', 21));                    # CalibrationIlluminant1: D65

@entries = sort { $a->[0] <=> $b->[0] } @entries;
my $ifdOffset = 8;
my $ifdSize = 2 + 12 * @entries + 4;
my $extra = '';    # values longer than four bytes, after the IFD
my $extraOffset = $ifdOffset + $ifdSize;
my $dataOffset;
{
    my $len = 0;
    $len += length($_->[3]) > 4 ? length($_->[3]) + (length($_->[3]) & 1) : 0 for @entries;
    $dataOffset = $extraOffset + $len;
}
my $ifd = pack('v', scalar @entries);
for my $e (@entries) {
    my ($tag, $type, $count, $bytes) = @$e;
    $bytes = pack('V', $dataOffset) if $tag == 273;
    if (length($bytes) <= 4) {
        $ifd .= pack('vvV', $tag, $type, $count) . $bytes . ("\0" x (4 - length($bytes)));
    } else {
        $ifd .= pack('vvVV', $tag, $type, $count, $extraOffset + length($extra));
        $extra .= $bytes . (length($bytes) & 1 ? "\0" : '');
    }
}
$ifd .= pack('V', 0);
open(my $dng, '>:raw', "$stem.dng") or die "cannot write $stem.dng: $!\n";
print $dng "II", pack('vV', 42, $ifdOffset), $ifd, $extra, $pixels;
close($dng) or die "cannot write $stem.dng: $!\n";
print "wrote $stem.raw and $stem.dng ($width x $height, 12-bit RGGB)\n";
