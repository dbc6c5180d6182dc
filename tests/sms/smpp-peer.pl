#!/usr/bin/perl
# A stand-in SMS gateway for the tests: an SMPP 3.4 server (Net::SMPP) on 127.0.0.1 that
#  - binds a transceiver with the configured system id and password and refuses any other,
#  - accepts each submit_sm with a message id, or refuses it when the number ends in one of the
#    --refuse-suffix characters,
#  - answers enquire_link and unbind,
#  - with --drop-after N closes the connection on the submit that follows the first N,
#  - with --silent accepts connections and never answers anything,
#  - with --ping sends its own enquire_link and deliver_sm before answering each submit,
#  - with --greet sends them right after accepting a bind,
#  - with --balance TEXT also answers HTTP GET on a second port with TEXT as the body.
# Every PDU received is one tab-separated line in --log: command, number (or system id),
# data_coding, esm_class, schedule_delivery_time, hex of short_message.
# On start it prints "PORT n" (and "BALANCE_PORT n") and "READY" on stdout.
use strict;
use warnings;
use Getopt::Long;
use IO::Select;
use IO::Socket::INET;
use Net::SMPP;

my %o = (port => 0, system_id => 'tarvel', password => 'secret', refuse_suffix => '', drop_after => -1,
         silent => 0, ping => 0, greet => 0, log => '', balance => undef);
GetOptions('port=i' => \$o{port}, 'system-id=s' => \$o{system_id}, 'password=s' => \$o{password},
           'refuse-suffix=s' => \$o{refuse_suffix}, 'drop-after=i' => \$o{drop_after}, 'silent' => \$o{silent},
           'ping' => \$o{ping}, 'greet' => \$o{greet}, 'log=s' => \$o{log}, 'balance=s' => \$o{balance})
    or die "usage: smpp-peer.pl [--port n] [--log file] ...\n";

my $log;
if ($o{log} ne '') {
    open($log, '>>', $o{log}) or die "log $o{log}: $!";
    $log->autoflush(1);
}
sub record {
    my ($cmd, $number, $coding, $esm, $schedule, $sm) = @_;
    return unless $log;
    print $log join("\t", $cmd, $number // '', $coding // '', $esm // '', $schedule // '',
                    defined $sm ? unpack('H*', $sm) : ''), "\n";
}

my $listen = Net::SMPP->new_listen('127.0.0.1', port => $o{port}, smpp_version => 0x34)
    or die "listen on $o{port}: $!";
my $http;
if (defined $o{balance}) {
    $http = IO::Socket::INET->new(LocalAddr => '127.0.0.1', LocalPort => 0, Listen => 5, ReuseAddr => 1)
        or die "http listen: $!";
}
$| = 1;
print "PORT ", $listen->sockport, "\n";
print "BALANCE_PORT ", $http->sockport, "\n" if $http;
print "READY\n";

my $select = IO::Select->new($listen);
$select->add($http) if $http;
my (%bound, $submits, $messageId);
$submits = 0;
$messageId = 0;

sub drop {
    my $s = shift;
    $select->remove($s);
    delete $bound{$s};
    $s->close;
}

sub serveHttp {
    my $c = $http->accept or return;
    while (defined(my $line = <$c>)) {
        last if $line =~ /^\r?\n$/;
    }
    record('balance_query');
    my $body = $o{balance};
    print $c "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " . length($body)
        . "\r\nConnection: close\r\n\r\n$body";
    close $c;
}

# The gateway's own requests, which the client must answer.
sub ask {
    my $s = shift;
    $s->enquire_link(async => 1);
    $s->deliver_sm(async => 1, source_addr => '10086', destination_addr => 'tarvel', short_message => 'hi');
}

sub handle {
    my ($s, $pdu) = @_;
    my $cmd = $pdu->{cmd};
    my $seq = $pdu->{seq};
    if ($cmd == 0x00000009) {
        record('bind_transceiver', $pdu->{system_id});
        if ($pdu->{system_id} eq $o{system_id} && $pdu->{password} eq $o{password}) {
            $bound{$s} = 1;
            $s->bind_transceiver_resp(seq => $seq, system_id => 'peer');
            ask($s) if $o{greet};
        } else {
            $s->bind_transceiver_resp(seq => $seq, system_id => 'peer', status => 0x0E);
        }
    } elsif ($cmd == 0x00000015) {
        record('enquire_link');
        $s->enquire_link_resp(seq => $seq);
    } elsif ($cmd == 0x00000006) {
        record('unbind');
        $s->unbind_resp(seq => $seq);
        drop($s);
    } elsif ($cmd == 0x00000004) {
        record('submit_sm', $pdu->{destination_addr}, $pdu->{data_coding}, $pdu->{esm_class},
               $pdu->{schedule_delivery_time}, $pdu->{short_message});
        if (!$bound{$s}) {
            $s->submit_sm_resp(seq => $seq, message_id => '', status => 0x04);
            return;
        }
        ++$submits;
        if ($o{drop_after} >= 0 && $submits > $o{drop_after}) {
            drop($s);
            return;
        }
        ask($s) if $o{ping};
        my $number = $pdu->{destination_addr};
        if ($o{refuse_suffix} ne '' && index($o{refuse_suffix}, substr($number, -1)) >= 0) {
            $s->submit_sm_resp(seq => $seq, message_id => '', status => 0x0B);
        } else {
            $s->submit_sm_resp(seq => $seq, message_id => 'm' . ++$messageId);
        }
    } elsif ($cmd == 0x80000015) {
        record('enquire_link_resp');
    } elsif ($cmd == 0x80000005) {
        record('deliver_sm_resp');
    } else {
        record(sprintf('0x%08x', $cmd));
        $s->generic_nack(seq => $seq, status => 0x03) unless $cmd & 0x80000000;
    }
}

while (1) {
    for my $s ($select->can_read) {
        if ($s == $listen) {
            my $c = $listen->accept or next;
            $select->add($c);
            next;
        }
        if ($http && $s == $http) {
            serveHttp();
            next;
        }
        my $pdu = $s->read_pdu;
        if (!$pdu) {
            drop($s);
            next;
        }
        next if $o{silent};
        handle($s, $pdu);
    }
}
