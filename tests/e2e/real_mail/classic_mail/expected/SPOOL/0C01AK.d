From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm07] email.mime test
Date: Tue, 22 Dec 2026 10:00:00 +0000

See
 
 This file attachment processed by:
 ATTXFER version VERSION - MIME to UU attachment converter for UUCP mail
 
 Original attachment File Name: part1.png                                         
 
begin 644 part1.png
M$9TM$>C\W[8'?EI3]K*;:W'>\`!A/Z/'Q'1E2.G4@%-T@[#`GM\1LSGEH;%=
M$J2N-())>%9?YY[>[?'`F-=,1<HO=G,5&7%[TKE:W77I)8_N6RJ<IO)@>3'C
MOB,9OG?L'8@4D8]M&OP0+PYZ[,SP#[8$*(F=Q<@Z<R0/-]D'N><JP_ZQB6!G
M[(_*5S"/Y(4#-K.L3`[A@QM0OU<]QU;ZCD>+442\\.3Q<:A%+K%F@J>S%<[`
MA/1Q>_9C8:J__&BW8,;)!]$*9^>@8%.3?N='Y/'\_A-:(:W"$3J^I#*K*K@_
MBDEHGT,E@`+ZWXGUPO75>&3ZPI9`F?RPYU_'/7'4CAO'RJ[.;VB^@[P?2Q>M
>-GQ[8S$8);0*PWJ!:Y4(L.E/.9;:B+BDZ5@#7*#D
`
end
