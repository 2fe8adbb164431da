#!/usr/bin/perl
# Writes one message with MIME::Lite or MIME-tools (MIME::Entity) to
# standard output, as a Perl program using either library would.
#
#   perl compose_perl.pl lite|tools LAYOUT.json
#
# The layout: {"subject": ..., "body": ..., "parts": [{"type": "text/csv",
# "path": FILE, "filename": NAME or absent, "encoding": "base64" ...,
# "disposition": "attachment" or absent, "name_words": "Q" or "B" or absent,
# "charset": ... or absent}]}. Names are UTF-8; with "name_words" the
# program encodes them as RFC 2047 encoded words with MIME::Words, as the
# libraries' documentation suggests for non-ASCII names.
use strict;
use warnings;
use JSON::PP;
use MIME::Words qw(encode_mimeword);

my ($library, $layout_file) = @ARGV;
die "usage: compose_perl.pl lite|tools LAYOUT.json\n" unless $library && $layout_file;
open(my $in, '<:raw', $layout_file) or die "$layout_file: $!\n";
my $layout = JSON::PP->new->utf8(0)->decode(do { local $/; <$in> });
close($in);

# The layout's strings are UTF-8 bytes; the libraries get them as bytes.
sub shown_name {
    my ($part) = @_;
    my $name = $part->{filename};
    return undef unless defined $name;
    return $name unless $part->{name_words};
    return encode_mimeword($name, $part->{name_words}, 'UTF-8');
}

sub read_file {
    my ($path) = @_;
    open(my $f, '<:raw', $path) or die "$path: $!\n";
    local $/;
    my $data = <$f>;
    close($f);
    return $data;
}

binmode(STDOUT, ':raw');
if ($library eq 'lite') {
    require MIME::Lite;
    my $message = MIME::Lite->new(
        From => 'Alice Sender <alice@example.com>', To => 'user@example.org',
        Subject => $layout->{subject}, Type => 'multipart/mixed');
    $message->attach(Type => 'TEXT', Data => $layout->{body});
    for my $part (@{$layout->{parts}}) {
        my %args = (Type => $part->{type}, Data => read_file($part->{path}));
        $args{Encoding} = $part->{encoding} if $part->{encoding};
        $args{Disposition} = $part->{disposition} if $part->{disposition};
        my $name = shown_name($part);
        $args{Filename} = $name if defined $name;
        my $attached = $message->attach(%args);
        $attached->attr('content-type.charset' => $part->{charset})
            if $part->{charset};
    }
    print $message->as_string;
} elsif ($library eq 'tools') {
    require MIME::Entity;
    my $top = MIME::Entity->build(
        From => 'Alice Sender <alice@example.com>', To => 'user@example.org',
        Subject => $layout->{subject}, Type => 'multipart/mixed');
    $top->attach(Data => $layout->{body}, Type => 'text/plain');
    for my $part (@{$layout->{parts}}) {
        my %args = (Type => $part->{type}, Data => read_file($part->{path}));
        $args{Encoding} = $part->{encoding} if $part->{encoding};
        $args{Disposition} = $part->{disposition} if $part->{disposition};
        $args{Charset} = $part->{charset} if $part->{charset};
        my $name = shown_name($part);
        $args{Filename} = $name if defined $name;
        $top->attach(%args);
    }
    $top->print(\*STDOUT);
} else {
    die "unknown library $library\n";
}
