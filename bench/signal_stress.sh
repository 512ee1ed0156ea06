#!/usr/bin/env bash
# signal_stress.sh [RUNS]   whether an ending signal leaves whole frames, whenever it comes
# and whichever thread it reaches: RUNS runs (default 300) of each program, pipeline_sim and
# pipeline_sim_v1 of the release build (STRESS_SIM and STRESS_SIM_V1 to name others), on
# four 64x48 frames with the dump case, the 3-D denoise and the YUV video, OMP_NUM_THREADS=4
# (STRESS_THREADS). Each run is sent one ending signal picked at random (SIGINT, SIGTERM,
# SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,
# SIGSTKFLT, three real-time signals), after a random delay within 1.2 times a complete
# run's time, to a thread picked at random among the process's (/proc/PID/task, tgkill).
#
# A run left a frame cut when its directory is not what a complete run of as many frames as
# it left pictures leaves, byte for byte: a frame's files partly there, a video holding more
# or fewer frames than the pictures, a .partial file, the case directory left by a run that
# kept no frame. Prints per program how the runs ended, how many frames they kept and the
# number of runs that left a frame cut; exits 1 when any did or any run hung (30 s).
# STRESS_SEED fixes the random choices; STRESS_KEEP=DIR keeps the directories of the first
# runs that left a frame cut there; STRESS_TO=process sends the signal to the process (kill)
# instead of to one of its threads.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-300}
sim=${STRESS_SIM:-$root/build/release/source/driver/pipeline_sim}
sim_v1=${STRESS_SIM_V1:-$root/build/release/source/driver_v1/pipeline_sim_v1}
for program in "$sim" "$sim_v1"; do
    [ -x "$program" ] || { echo "signal_stress: no program $program (build it: scripts/build.sh release)" >&2; exit 2; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
ulimit -c 0  # SIGQUIT's default action would write a core file

status=0
for program in "$sim" "$sim_v1"; do
    perl - "$program" "$runs" "$scratch" "${STRESS_THREADS:-4}" "${STRESS_SEED:-$$}" "${STRESS_KEEP:-}" \
        "${STRESS_TO:-thread}" <<'PERL' || status=1
use strict;
use warnings;
use Config;
use File::Basename;
use POSIX qw(:sys_wait_h);
use Time::HiRes qw(time sleep);
require 'syscall.ph';

my ($program, $runs, $scratch, $threads, $seed, $keep, $to) = @ARGV;
srand($seed);
my ($width, $height, $frames) = (64, 48, 4);
my %number;
@number{split ' ', $Config{sig_name}} = split ' ', $Config{sig_num};
my @signals = map { $number{$_} } qw(INT TERM HUP QUIT USR1 USR2 ALRM VTALRM PROF XCPU IO PWR STKFLT RTMIN RTMAX);
push @signals, $number{RTMIN} + 1;
my %name = reverse %number;

sub write_file { my ($path, $bytes) = @_; open my $out, '>', $path or die "$path: $!"; binmode $out; print $out $bytes; close $out; }
sub read_file { my ($path) = @_; open my $in, '<', $path or die "$path: $!"; binmode $in; local $/; my $bytes = <$in>; return $bytes // ''; }

# A directory with the inputs and a configuration of `count` frames.
sub prepare {
    my ($dir, $count) = @_;
    system('rm', '-rf', $dir) == 0 or die;
    mkdir $dir or die "$dir: $!";
    for my $frame (0 .. $frames - 1) {
        write_file("$dir/in$frame.raw", pack('v*', map { (300 * $frame + 7 * $_) % 4096 } 0 .. $width * $height - 1));
    }
    write_file("$dir/cfg.ini", "[read]\noutputname = o\nwidth = $width\nheight = $height\nframes = $count\n"
        . "dump_case_enable = 2\ncase_directory = case\ndump_yuv_video = 1\nyuv_video_filename = out.yuv\n"
        . "[HDR0]\nfilename = in.raw\nbit = 12\n[DENOISE3D]\nDenoise3D_enable = 1\n");
}

# Starts the program in `dir`; its pid.
sub start {
    my ($dir) = @_;
    my $pid = fork // die "fork: $!";
    if ($pid == 0) {
        chdir $dir or POSIX::_exit(126);
        open STDIN, '<', '/dev/null';
        open STDOUT, '>', "$dir/../console.txt";
        open STDERR, '>&', \*STDOUT;
        $ENV{OMP_NUM_THREADS} = $threads;
        exec $program, '-pf', 'cfg.ini' or POSIX::_exit(127);
    }
    return $pid;
}

# How the program `pid` ended: "exit N", "signal NAME", or "hang" (killed after 30 s).
sub finish {
    my ($pid) = @_;
    my $deadline = time + 30;
    while (waitpid($pid, WNOHANG) == 0) {
        if (time > $deadline) { kill 'KILL', $pid; waitpid($pid, 0); return 'hang'; }
        sleep 0.002;
    }
    return WIFSIGNALED($?) ? 'signal ' . $name{WTERMSIG($?)} : 'exit ' . WEXITSTATUS($?);
}

# Every file and directory under `dir` by its relative name, with its bytes; the
# configuration left out.
sub tree {
    my ($dir, $prefix, $files) = @_;
    $files //= {};
    opendir my $handle, $dir or return $files;
    for my $entry (grep { $_ ne '.' && $_ ne '..' && $_ ne 'cfg.ini' } readdir $handle) {
        my $path = "$dir/$entry";
        my $name = ($prefix // '') . $entry;
        if (-d $path && !-l $path) { $files->{"$name/"} = ''; tree($path, "$name/", $files); }
        else { $files->{$name} = -l $path ? 'link ' . readlink($path) : read_file($path); }
    }
    return $files;
}

sub pictures {
    my ($files) = @_;
    my $count = 0;
    ++$count while exists $files->{"o_frame${count}_out0001.bmp"};
    return $count;
}

# The names of `files` that differ from `expected`, or are missing or extra.
sub differences {
    my ($files, $expected) = @_;
    my @names;
    for my $name (sort keys %$expected) {
        push @names, exists $files->{$name} ? ($files->{$name} eq $expected->{$name} ? () : "differs $name") : "missing $name";
    }
    push @names, map { "extra $_" } grep { !exists $expected->{$_} } sort keys %$files;
    return @names;
}

# What complete runs of 0 .. 4 frames leave, and how long a complete run takes.
my @complete = (tree(do { prepare("$scratch/none", $frames); "$scratch/none" }));
my $span = 0;
for my $count (1 .. $frames) {
    my $dir = "$scratch/complete$count";
    prepare($dir, $count);
    my $began = time;
    my $ended = finish(start($dir));
    $span = time - $began if $count == $frames;
    die "signal_stress: a complete run of $count frames ended with $ended\n" unless $ended eq 'exit 0';
    $complete[$count] = tree($dir);
}

my (%endings, %kept, $cut, $kept_dirs);
$cut = 0;
$kept_dirs = 0;
for my $run (1 .. $runs) {
    my $dir = "$scratch/run";
    prepare($dir, $frames);
    my $signal = $signals[int rand @signals];
    my $delay = rand(1.2 * $span);
    my $pid = start($dir);
    sleep $delay;
    if ($to eq 'process') {
        kill $signal, $pid;
    } elsif (opendir my $tasks, "/proc/$pid/task") {
        my @threads = grep { /^\d+$/ } readdir $tasks;
        syscall(&SYS_tgkill, $pid + 0, $threads[int rand @threads] + 0, $signal + 0) if @threads;  # numbers, not strings
    }
    my $ended = finish($pid);
    $endings{$ended =~ /^signal/ ? 'ended by the signal' : $ended}++;
    my $files = tree($dir);
    my $count = pictures($files);
    $kept{$count}++;
    my @wrong = differences($files, $complete[$count]);
    next unless @wrong || $ended eq 'hang';
    ++$cut;
    print "  run $run: $name{$signal} after ${\ sprintf('%.3f', $delay)} s, $ended, $count pictures: @wrong[0 .. ($#wrong < 4 ? $#wrong : 4)]\n";
    if ($keep ne '' && $kept_dirs < 5) { system('mkdir', '-p', $keep); system('cp', '-a', $dir, "$keep/" . basename($program) . "_run$run"); ++$kept_dirs; }
}
printf "%s: %d runs, signals to the %s (a complete run %.0f ms, OMP_NUM_THREADS=%s): %s; frames kept: %s; "
    . "runs that left a frame cut: %d\n",
    basename($program), $runs, $to eq 'process' ? 'process' : "process's threads", 1000 * $span, $threads,
    join(', ', map { "$endings{$_} $_" } sort keys %endings),
    join(', ', map { "$kept{$_} x $_" } sort { $a <=> $b } keys %kept), $cut;
exit($cut == 0 ? 0 : 1);
PERL
done
exit $status
