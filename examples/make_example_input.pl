#!/usr/bin/perl
# Writes the example input of pipeline_sim into the working directory: chart0.raw
# and chart1.raw, 640x480 headerless 12-bit Bayer frames (BGGR, little-endian 16-bit
# samples) of a synthetic test chart: colour patches, a grey ramp, fine lines and a
# frame border. The second frame is the first moved right by 8 pixels.
# Usage: perl make_example_input.pl [width height]
use strict;
use warnings;

my ($width, $height) = @ARGV ? @ARGV : (640, 480);
die "usage: perl make_example_input.pl [width height], even sizes of 16 or more\n"
    unless $width =~ /^\d+$/ && $height =~ /^\d+$/ && $width >= 16 && $height >= 16
    && $width % 2 == 0 && $height % 2 == 0;

my $max = 4095;

# Linear RGB patches of the top half, 6 columns x 2 rows, values 0..1.
my @patches = (
    [0.80, 0.10, 0.10], [0.10, 0.70, 0.10], [0.10, 0.15, 0.80],
    [0.85, 0.80, 0.10], [0.10, 0.75, 0.80], [0.80, 0.10, 0.75],
    [0.45, 0.30, 0.20], [0.75, 0.55, 0.45], [0.30, 0.40, 0.60],
    [0.35, 0.45, 0.15], [0.95, 0.95, 0.95], [0.05, 0.05, 0.05],
);

sub chart_rgb {
    my ($x, $y) = @_;
    return (1, 1, 1) if $x < 4 || $y < 4 || $x >= $width - 4 || $y >= $height - 4;    # border
    my $band = int($y * 8 / $height);
    if ($band < 4) {    # colour patches with a dark gap
        my $col = int($x * 6 / $width);
        my $row = int($band / 2);
        my $cx = $x - int($col * $width / 6);
        my $cy = $y - int($row * $height / 4);
        return (0.02, 0.02, 0.02) if $cx < 6 || $cy < 6;
        return @{ $patches[ $row * 6 + $col ] };
    }
    if ($band < 6) {    # grey ramp, then a colour ramp
        my $t = $x / ($width - 1);
        return ($t, $t, $t) if $band == 4;
        return ($t, 1 - $t, 0.5);
    }
    if ($band == 6) {    # vertical lines, one to four pixels apart
        my $period = 2 + int($x * 4 / $width) * 2;
        my $v = ($x % $period) < $period / 2 ? 0.9 : 0.1;
        return ($v, $v, $v);
    }
    my $period = 2 + int($x * 4 / $width) * 2;    # horizontal lines
    my $v = ($y % $period) < $period / 2 ? 0.9 : 0.1;
    return ($v, $v, $v);
}

# BGGR: blue at even row and column, red at odd row and column, green elsewhere.
sub bayer_sample {
    my ($x, $y) = @_;
    my @rgb = chart_rgb($x, $y);
    my $channel = ($y % 2 == 0) ? ($x % 2 == 0 ? 2 : 1) : ($x % 2 == 0 ? 1 : 0);
    my $v = int($rgb[$channel] * $max + 0.5);
    return $v > $max ? $max : ($v < 0 ? 0 : $v);
}

for my $frame (0, 1) {
    my $shift = 8 * $frame;
    my $name = "chart$frame.raw";
    open(my $out, '>:raw', $name) or die "cannot write $name: $!\n";
    for my $y (0 .. $height - 1) {
        my @row;
        for my $x (0 .. $width - 1) {
            # An even shift keeps every sample's Bayer colour.
            my $sx = ($x - $shift) % $width;
            push @row, bayer_sample($sx, $y);
        }
        print $out pack('v*', @row);
    }
    close($out) or die "cannot write $name: $!\n";
    print "wrote $name ($width x $height, 12-bit BGGR)\n";
}
